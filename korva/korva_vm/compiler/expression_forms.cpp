// Operators, members, calls, optional chains, assignments, array and object
// literals, tagged templates, unary and update expressions.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/compiler/compile_context.h"
#include "korva/korva_vm/compiler/functions.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/number.h"

namespace korva::bytecode {

using I = Instruction;
using ET = js_ast::ExpressionTag;
using TT = js_ast::TargetTag;
namespace ast = js_ast;
namespace sem = js_semantic;

namespace {

[[noreturn]] void unreachable_code() {
    panic("internal error: entered unreachable code");
}

ExpressionResult value(ValueResult v) {
    return ExpressionResult::of_value(v);
}
ExpressionResult computed() {
    return value(ValueResult::computed());
}

ast::Expression bare(ast::Expression e) {
    while (e.tag == ET::ParenthesizedExpression)
        e = e.as<ast::ParenthesizedExpression>()->expression;
    return e;
}

ast::Expression expression_of(uint8_t tag, void* node) {
    return ast::Expression{ET(tag), node};
}

// Reads a result into the result register; false when abrupt.
bool read(CompileContext& ctx, const ExpressionResult& r) {
    return !r.is_abrupt() && ctx.compile_get_value(r);
}

// ---- stack-slot binding queries -------------------------------------------------------

bool is_stack_slot_identifier(const CompileContext& ctx, const ast::Expression& e) {
    if (e.tag != ET::IdentifierReference) return false;
    const auto& id = *e.as<ast::IdentifierReference>();
    if (id.reference_id == ast::kUnsetId) return false;
    const sem::ReferenceRecord& ref = ctx.scoping().reference(id.reference_id);
    if (id.name.view() == "arguments" && ctx.arguments_object_slot(ref.symbol)) return true;
    if (ref.symbol == sem::kNoId) return false;
    return ctx.stack_slot_of(ref.symbol).has_value();
}

// Literals and slot bindings combined by operators that call no script code
// of their own.
bool is_side_effect_free(const CompileContext& ctx, ast::Expression e) {
    e = bare(e);
    if (is_literal_expression(e)) return true;
    switch (e.tag) {
        case ET::IdentifierReference:
            return is_stack_slot_identifier(ctx, e);
        case ET::UnaryExpression: {
            const auto& u = *e.as<ast::UnaryExpression>();
            if (u.op == ast::UnaryOperator::Typeof || u.op == ast::UnaryOperator::Void ||
                u.op == ast::UnaryOperator::Delete)
                return false;
            return is_side_effect_free(ctx, u.argument);
        }
        case ET::BinaryExpression: {
            const auto& b = *e.as<ast::BinaryExpression>();
            if (b.op == ast::BinaryOperator::In || b.op == ast::BinaryOperator::Instanceof)
                return false;
            return is_side_effect_free(ctx, b.left) && is_side_effect_free(ctx, b.right);
        }
        case ET::LogicalExpression: {
            const auto& l = *e.as<ast::LogicalExpression>();
            return is_side_effect_free(ctx, l.left) && is_side_effect_free(ctx, l.right);
        }
        case ET::ConditionalExpression: {
            const auto& c = *e.as<ast::ConditionalExpression>();
            return is_side_effect_free(ctx, c.test) && is_side_effect_free(ctx, c.consequent) &&
                   is_side_effect_free(ctx, c.alternate);
        }
        default:
            return false;
    }
}

// Whether evaluating `e` may write the binding of `symbol`: any assignment or
// update of it, or any call (a closure cannot see a slot binding, but a
// direct eval could; slot bindings exclude eval, so only writes count).
bool may_write_symbol(const CompileContext& ctx, ast::Expression e, uint32_t symbol) {
    e = bare(e);
    auto target_symbol = [&](const ast::AssignmentTarget& t) -> std::optional<uint32_t> {
        if (t.tag != TT::Identifier) return std::nullopt;
        const auto& id = *t.as<ast::IdentifierReference>();
        if (id.reference_id == ast::kUnsetId) return std::nullopt;
        return ctx.scoping().reference(id.reference_id).symbol;
    };
    switch (e.tag) {
        case ET::IdentifierReference:
            return false;
        case ET::AssignmentExpression: {
            const auto& a = *e.as<ast::AssignmentExpression>();
            if (a.left.tag != TT::Identifier) return true;
            return target_symbol(a.left) == symbol || may_write_symbol(ctx, a.right, symbol);
        }
        case ET::UpdateExpression: {
            const auto& u = *e.as<ast::UpdateExpression>();
            return u.argument.tag != TT::Identifier || target_symbol(u.argument) == symbol;
        }
        case ET::UnaryExpression:
            return may_write_symbol(ctx, e.as<ast::UnaryExpression>()->argument, symbol);
        case ET::BinaryExpression: {
            const auto& b = *e.as<ast::BinaryExpression>();
            return may_write_symbol(ctx, b.left, symbol) || may_write_symbol(ctx, b.right, symbol);
        }
        case ET::LogicalExpression: {
            const auto& l = *e.as<ast::LogicalExpression>();
            return may_write_symbol(ctx, l.left, symbol) || may_write_symbol(ctx, l.right, symbol);
        }
        case ET::ConditionalExpression: {
            const auto& c = *e.as<ast::ConditionalExpression>();
            return may_write_symbol(ctx, c.test, symbol) ||
                   may_write_symbol(ctx, c.consequent, symbol) ||
                   may_write_symbol(ctx, c.alternate, symbol);
        }
        default:
            return !is_literal_expression(e) && e.tag != ET::ThisExpression &&
                   e.tag != ET::TemplateLiteral;
    }
}

// The slot of `left` when it is an identifier kept in a stack slot that
// evaluating `right` cannot write.
std::optional<uint32_t> kept_slot_of_identifier(const CompileContext& ctx, ast::Expression left,
                                                const ast::Expression& right) {
    left = bare(left);
    if (!is_stack_slot_identifier(ctx, left)) return std::nullopt;
    const uint32_t symbol =
        ctx.scoping().reference(left.as<ast::IdentifierReference>()->reference_id).symbol;
    if (may_write_symbol(ctx, right, symbol)) return std::nullopt;
    return ctx.stack_slot_of(symbol);
}

// ---- property keys -----------------------------------------------------------------------

Value property_key_from_str(CompileContext& ctx, std::string_view t) {
    constexpr int64_t kMaxSafe = (int64_t(1) << 53) - 1;
    if (t == "0") return Value::integer(0);
    if (!t.empty() && t != "-0" && (t[0] == '-' || (t[0] >= '1' && t[0] <= '9'))) {
        int64_t v = 0;
        const char* end = t.data() + t.size();
        auto [p, ec] = std::from_chars(t.data(), end, v);
        if (ec == std::errc() && p == end && v >= -kMaxSafe && v <= kMaxSafe)
            return Value::integer(v);
    }
    return ctx.string_constant(t);
}

// A constant property key of a computed member's known key, or none.
std::optional<Value> normalized_key(CompileContext& ctx, const ValueResult& r) {
    if (!r.is_known()) return std::nullopt;
    const Value v = r.known;
    if (v.is_small_string() || v.is_heap_string()) {
        const std::string text = string_value_text(ctx.agent(), v);
        return property_key_from_str(ctx, text);
    }
    if (v.tag() == Tag::Integer) {
        const int64_t i = v.signed_payload();
        if (i >= 0 && i <= (int64_t(1) << 53) - 1) return v;
    }
    return std::nullopt;
}

// ---- members ----------------------------------------------------------------------------

void add_optional_jump(CompileContext& ctx) {
    if (!ctx.optional_jumps) panic("an optional link outside an optional chain");
    ctx.optional_jumps->push_back(ctx.emit_jump(I::JumpIfTrue));
}

// The object of a member expression in the result register; when optional,
// its copy waits on the stack and the chain's jump is recorded.
bool compile_member_object(CompileContext& ctx, const ast::Expression& object, bool optional) {
    if (!read(ctx, compile_expression(ctx, object))) return false;
    if (optional) {
        ctx.push_stack_value_copy();
        ctx.ec.add_instruction(I::IsNullOrUndefined);
        add_optional_jump(ctx);
    }
    return true;
}

ExpressionResult keyed(Value key) {
    ExpressionResult r;
    r.form = ResultForm::KeyedReference;
    r.name = key;
    return r;
}

ExpressionResult compile_static_member(CompileContext& ctx, const ast::StaticMemberExpression& m) {
    const std::string_view name = m.property.name.view();
    if (m.object.tag == ET::Super) {
        const Value key = ctx.string_constant(name);
        ctx.ec.add_instruction_with_identifier(I::MakeSuperPropertyReferenceWithIdentifierKey,
                                               ctx.key_of(key));
        return keyed(key);
    }
    if (!compile_member_object(ctx, m.object, m.optional)) return ExpressionResult::abrupt();
    if (m.optional) ctx.pop_stack_value_into_result();
    return ctx.compile_property_key(name);
}

ExpressionResult compile_computed_member(CompileContext& ctx,
                                         const ast::ComputedMemberExpression& m) {
    if (m.object.tag == ET::Super) {
        // `this` is read before the key is evaluated: a derived constructor
        // that has not called super throws before the key runs.
        ctx.ec.add_instruction(I::ResolveThisBinding);
        const ExpressionResult k = compile_expression(ctx, m.expression);
        if (k.is_abrupt()) return ExpressionResult::abrupt();
        if (k.is_value())
            if (auto key = normalized_key(ctx, k.value)) {
                ctx.ec.add_instruction_with_identifier(
                    I::MakeSuperPropertyReferenceWithIdentifierKey, PropertyKey{*key});
                return keyed(*key);
            }
        if (!ctx.compile_get_value(k)) return ExpressionResult::abrupt();
        ctx.ec.add_instruction(I::MakeSuperPropertyReferenceWithExpressionKey);
        return keyed(Value::empty());
    }
    if (!compile_member_object(ctx, m.object, m.optional)) return ExpressionResult::abrupt();
    if (!m.optional) ctx.push_stack_value();
    // A chain inside the key is a chain of its own.
    std::optional<JumpList> outer = std::move(ctx.optional_jumps);
    ctx.optional_jumps.reset();
    const ExpressionResult k = compile_expression(ctx, m.expression);
    const bool ok = !k.is_abrupt() && (k.is_value() || ctx.compile_get_value(k));
    ctx.optional_jumps = std::move(outer);
    if (!ok) {
        ctx.forget_stack_value();
        return ExpressionResult::abrupt();
    }
    if (k.is_value())
        if (auto key = normalized_key(ctx, k.value);
            key && ctx.ec.can_add_identifier(PropertyKey{*key})) {
            ctx.pop_stack_value_into_result();
            ctx.ec.add_instruction_with_identifier(I::EvaluatePropertyAccessWithIdentifierKey,
                                                   PropertyKey{*key});
            return keyed(*key);
        }
    ctx.forget_stack_value();
    ctx.ec.add_instruction(I::EvaluatePropertyAccessWithExpressionKey);
    return keyed(Value::empty());
}

ExpressionResult compile_private_field(CompileContext& ctx, const ast::PrivateFieldExpression& p) {
    if (!compile_member_object(ctx, p.object, p.optional)) return ExpressionResult::abrupt();
    if (p.optional) ctx.pop_stack_value_into_result();
    ctx.ec.add_instruction_with_identifier(I::MakePrivateReference,
                                           ctx.key_of(private_description(ctx, p.field)));
    return keyed(Value::empty());
}

// `#x in o`: the reference to #x on the right operand, then the test.
ExpressionResult compile_private_in(CompileContext& ctx, const ast::PrivateInExpression& e) {
    if (compile_expression_value(ctx, e.right).is_abrupt()) return ExpressionResult::abrupt();
    ctx.ec.add_instruction_with_identifier(I::MakePrivateReference,
                                           ctx.key_of(private_description(ctx, e.left)));
    ctx.ec.add_instruction(I::HasPrivateElement);
    return computed();
}

ExpressionResult compile_member(CompileContext& ctx, const ast::Expression& e) {
    switch (e.tag) {
        case ET::StaticMemberExpression:
            return compile_static_member(ctx, *e.as<ast::StaticMemberExpression>());
        case ET::ComputedMemberExpression:
            return compile_computed_member(ctx, *e.as<ast::ComputedMemberExpression>());
        case ET::PrivateFieldExpression:
            return compile_private_field(ctx, *e.as<ast::PrivateFieldExpression>());
        default:
            unreachable_code();
    }
}

// ---- arguments, calls, new, import --------------------------------------------------------

struct Arguments {
    uint32_t pushed = 0;  // stack values pushed, the count slot not included
    uint16_t operand = 0;
    std::optional<uint32_t> count_slot;  // the run-time count of a dynamic list
};

void forget(CompileContext& ctx, uint32_t n) {
    for (; n > 0; --n) ctx.forget_stack_value();
}

// The call instruction consumed the arguments and the count slot below them.
void release_arguments(CompileContext& ctx, Arguments& args) {
    forget(ctx, args.pushed);
    args.pushed = 0;
    if (args.count_slot) {
        ctx.pop_finaliser(FinaliserKind::CompletionValue);
        --ctx.ec.stack_depth_;
        args.count_slot.reset();
    }
}

// A list with a spread, or too long for the u16 count, is counted at run
// time in a stack slot that starts with the number of plain arguments.
void prepare_argument_count(CompileContext& ctx, const ast::List<ast::Argument>& args,
                            Arguments& out) {
    uint32_t plain = 0;
    bool spread = false;
    for (const ast::Argument a : args) {
        if (a.tag == uint8_t(ast::ArgumentTag::Spread))
            spread = true;
        else
            ++plain;
    }
    if (!spread && args.size() <= 65534) return;
    out.count_slot = ctx.push_completion_value(Value::integer(plain));
}

// Pushes every argument in order; a spread iterates its value, pushing and
// counting each one. The operand is the count, or 0xFFFF with the count in
// the result register. False when an argument is abrupt (its pushes are then
// forgotten; the count slot is left to `release_arguments`).
bool compile_arguments(CompileContext& ctx, const ast::List<ast::Argument>& args, Arguments& out) {
    prepare_argument_count(ctx, args, out);
    JumpList handlers;
    // An iterator that fails is removed, not closed, and the error goes on.
    auto emit_handlers = [&] {
        if (handlers.empty()) return;
        const uint32_t over = ctx.emit_jump();
        ctx.patch_jumps_to_here(std::move(handlers));
        ctx.ec.add_instruction(I::IteratorPop);
        ctx.ec.add_instruction(I::Throw);
        ctx.patch_jump_to_here(over);
    };
    // The code after an abrupt argument is unreachable; the handlers of the
    // spreads before it still get their block, so that every target is code.
    auto abrupt = [&] {
        forget(ctx, out.pushed);
        out.pushed = 0;
        emit_handlers();
        return false;
    };
    for (const ast::Argument a : args) {
        if (a.tag != uint8_t(ast::ArgumentTag::Spread)) {
            if (compile_expression_value(ctx, expression_of(a.tag, a.node)).is_abrupt())
                return abrupt();
            ctx.push_stack_value();
            ++out.pushed;
            continue;
        }
        if (!out.count_slot) panic("a spread argument without a count slot");
        const uint32_t slot = *out.count_slot;
        if (compile_expression_value(ctx, a.as<ast::SpreadElement>()->argument).is_abrupt())
            return abrupt();
        handlers.push_back(ctx.begin_iterator(false));
        const uint32_t loop = ctx.ec.mark_jump_target();
        const uint32_t done = ctx.ec.add_jump_instruction(I::IteratorStepValue);
        // The value is pushed and counted; the compile-time depth stays.
        ctx.ec.add_instruction(I::Load);
        ctx.ec.add_instruction_with_immediate(I::GetValueFromIndex, slot);
        ctx.ec.add_instruction(I::Increment);
        ctx.ec.add_instruction_with_immediate(I::PutValueToIndex, slot);
        ctx.patch_jump(ctx.emit_jump(), loop);
        ctx.patch_jump_to_here(done);
        ctx.pop_finaliser(FinaliserKind::Iterator);
        ctx.end_iterator();
    }
    if (!out.count_slot) {
        out.operand = uint16_t(out.pushed);
        return true;
    }
    ctx.ec.add_instruction_with_immediate(I::GetValueFromIndex, *out.count_slot);
    out.operand = 0xFFFF;
    emit_handlers();
    return true;
}

bool is_chain(ast::Expression e) {
    return bare(e).tag == ET::ChainExpression;
}

// The PushThis forms: the method and its this value pushed by one load.
bool rewrite_push_this(CompileContext& ctx) {
    ExecutableContext& ec = ctx.ec;
    if (auto s = ec.instruction_back_is(0, I::LoadPropertyWithCachePushReference)) {
        ec.instructions_[*s] = uint8_t(I::LoadPropertyWithCachePushThis);
        return true;
    }
    const bool load =
        ec.instruction_back_is(0, I::Load) || ec.instruction_back_is(0, I::PushReferenceAndLoad);
    if (!load) return false;
    if (auto g = ec.instruction_back_is(1, I::GetPropertyWithCacheKeepReference)) {
        ec.remove_instructions_from(*g + 5, 1);
        ec.instructions_[*g] = uint8_t(I::LoadPropertyWithCachePushThis);
        return true;
    }
    if (auto g = ec.instruction_back_is(1, I::GetIndexPropertyWithCacheKeepReference)) {
        ec.remove_instructions_from(*g + 9, 1);
        ec.instructions_[*g] = uint8_t(I::LoadIndexPropertyWithCachePushThis);
        return true;
    }
    if (auto g = ec.instruction_back_is(1, I::GetThisPropertyWithCacheKeepReference)) {
        const uint16_t identifier = ec.read_operand(*g + 1);
        const uint16_t cache = ec.read_operand(*g + 3);
        ec.remove_instructions_from(*g, 2);
        ec.push_opcode(I::LoadThisPropertyWithCachePushThis);
        ec.add_index(identifier);
        ec.add_index(cache);
        return true;
    }
    return false;
}

// The `arguments` of `E.apply(T, arguments)` in a function that keeps its
// argument list, when it names the function's own arguments; else null.
const ast::IdentifierReference* forwarded_arguments(const CompileContext& ctx,
                                                    const ast::CallExpression& call) {
    if (!ctx.forwarding_slot || !is_apply_forwarding_call(call)) return nullptr;
    const auto* id = call.arguments[1].as<ast::IdentifierReference>();
    const uint32_t symbol = id->reference_id == ast::kUnsetId
                                ? ast::kUnsetId
                                : ctx.scoping().reference(id->reference_id).symbol;
    return ctx.forwarding_list_slot(symbol) ? id : nullptr;
}

// Completes ArgumentsOfForwardingCall, which stands before the Load of its
// value and the call: its second operand names the call's opcode (bit 8
// set when the function's arguments object would be the mapped form).
void complete_forwarding_call(CompileContext& ctx) {
    ExecutableContext& ec = ctx.ec;
    const std::vector<uint8_t>& code = ec.instructions();
    const uint32_t end = ec.length();
    const uint32_t call = end - 3;
    const uint32_t site = call - 1 - 5;
    const uint8_t op = end >= 9 ? code[call] : 0;
    if (end < 9 || code[site] != uint8_t(I::ArgumentsOfForwardingCall) ||
        code[call - 1] != uint8_t(I::Load) || ec.read_operand(call + 1) != 2 ||
        (op != uint8_t(I::EvaluateCall) && op != uint8_t(I::PopReferenceAndEvaluateCall) &&
         op != uint8_t(I::EvaluateCallOnThis)))
        panic("compile_call: a forwarding call whose instructions are not in their order");
    ec.write_operand(site + 3, uint16_t(op | (ctx.strict ? 0 : 0x100)));
}

ExpressionResult compile_call(CompileContext& ctx, const ast::CallExpression& call) {
    Arguments args;
    if (call.callee.tag == ET::Super) {
        const bool ok = compile_arguments(ctx, call.arguments, args);
        release_arguments(ctx, args);
        if (!ok) return ExpressionResult::abrupt();
        ctx.ec.add_instruction_with_immediate(I::EvaluateSuper, args.operand);
        return computed();
    }
    if (call.callee.tag == ET::IdentifierReference && !call.optional &&
        call.callee.as<ast::IdentifierReference>()->name.view() == "eval") {
        const bool ok = compile_arguments(ctx, call.arguments, args);
        release_arguments(ctx, args);
        if (!ok) return ExpressionResult::abrupt();
        ctx.ec.add_instruction_with_immediate(I::DirectEvalCall, args.operand);
        return computed();
    }
    if (is_chain(call.callee)) ctx.callee_is_chain = true;
    const ExpressionResult callee = compile_expression(ctx, call.callee);
    ctx.callee_is_chain = false;
    if (callee.is_abrupt()) return ExpressionResult::abrupt();
    bool pushed_reference = false;
    if (!callee.is_value()) {
        if (!ctx.compile_get_value_keep_reference(callee)) return ExpressionResult::abrupt();
        if (is_register_reference(callee.form) && !call.arguments.empty()) {
            ctx.ec.add_instruction(I::PushReference);
            pushed_reference = true;
        }
    }
    uint32_t extra = 1;
    bool push_this = false;
    if (!call.optional) {
        ctx.push_stack_value();
        bool spread = false;
        for (const ast::Argument a : call.arguments)
            spread |= a.tag == uint8_t(ast::ArgumentTag::Spread);
        if (!spread && call.arguments.size() < 65535 && rewrite_push_this(ctx)) {
            push_this = true;
            ctx.record_stack_value();
            ++extra;
        }
    } else {
        ctx.push_stack_value_copy();
        ctx.ec.add_instruction(I::IsNullOrUndefined);
        if (!pushed_reference) {
            add_optional_jump(ctx);
        } else {
            const uint32_t skip = ctx.emit_jump(I::JumpIfNot);
            ctx.ec.add_instruction(I::PopReference);
            if (!ctx.optional_jumps) panic("an optional call outside an optional chain");
            ctx.optional_jumps->push_back(ctx.emit_jump());
            ctx.patch_jump_to_here(skip);
        }
    }
    if (push_this) pushed_reference = false;
    const ast::IdentifierReference* outer_forwarding = ctx.forwarding_argument;
    const ast::IdentifierReference* forwarding = forwarded_arguments(ctx, call);
    ctx.forwarding_argument = forwarding;
    const bool ok = compile_arguments(ctx, call.arguments, args);
    ctx.forwarding_argument = outer_forwarding;
    release_arguments(ctx, args);
    forget(ctx, extra);
    if (!ok) return ExpressionResult::abrupt();
    if (push_this) {
        ctx.ec.add_instruction_with_immediate(I::EvaluateCallOnThis, args.operand);
    } else {
        if (pushed_reference) ctx.ec.add_instruction(I::PopReference);
        ctx.ec.add_instruction_with_immediate(I::EvaluateCall, args.operand);
    }
    if (forwarding) complete_forwarding_call(ctx);
    return computed();
}

ExpressionResult compile_new(CompileContext& ctx, const ast::NewExpression& n) {
    if (compile_expression_value(ctx, n.callee).is_abrupt()) return ExpressionResult::abrupt();
    ctx.push_stack_value();
    Arguments args;
    const bool ok = compile_arguments(ctx, n.arguments, args);
    release_arguments(ctx, args);
    ctx.forget_stack_value();
    if (!ok) return ExpressionResult::abrupt();
    ctx.ec.add_instruction_with_immediate(I::EvaluateNew, args.operand);
    return computed();
}

ExpressionResult compile_import(CompileContext& ctx, const ast::ImportExpression& im) {
    if (compile_expression_value(ctx, im.source).is_abrupt()) return ExpressionResult::abrupt();
    ctx.ec.add_instruction(I::Load);
    if (im.options.tag != ET::Absent) {
        ctx.record_stack_value();
        const bool abrupt = compile_expression_value(ctx, im.options).is_abrupt();
        ctx.forget_stack_value();
        if (abrupt) return ExpressionResult::abrupt();
    }
    ctx.ec.add_instruction(I::ImportCall);
    return computed();
}

// ---- optional chains ------------------------------------------------------------------------

ExpressionResult compile_chain_element(CompileContext& ctx, const ast::ChainElement& el) {
    switch (el.tag) {
        case ast::ChainElementTag::CallExpression:
            return compile_call(ctx, *el.as<ast::CallExpression>());
        case ast::ChainElementTag::StaticMemberExpression:
        case ast::ChainElementTag::ComputedMemberExpression:
        case ast::ChainElementTag::PrivateFieldExpression:
            return compile_member(ctx, expression_of(el.raw(), el.node));
        default:
            unreachable_code();
    }
}

// Ends an outermost chain: the short-circuit jumps land on code that drops
// the tested copy and any pending reference and makes `landing` the result.
void finish_chain(CompileContext& ctx, Value landing) {
    JumpList jumps = std::move(*ctx.optional_jumps);
    ctx.optional_jumps.reset();
    const uint32_t over = ctx.emit_jump();
    ctx.patch_jumps_to_here(std::move(jumps));
    ctx.ec.push_opcode(I::Store);
    ctx.ec.add_instruction(I::DropReference);
    ctx.ec.add_instruction_with_constant(I::StoreConstant, landing);
    ctx.patch_jump_to_here(over);
}

ExpressionResult compile_chain(CompileContext& ctx, const ast::ChainExpression& chain) {
    const bool outermost = !ctx.optional_jumps;
    if (outermost) ctx.optional_jumps.emplace();
    const bool keep = ctx.callee_is_chain;
    ctx.callee_is_chain = false;
    const ExpressionResult r = compile_chain_element(ctx, chain.expression);
    const bool ok = !r.is_abrupt() &&
                    (keep ? ctx.compile_get_value_keep_reference(r) : ctx.compile_get_value(r));
    if (!outermost) return ok ? computed() : ExpressionResult::abrupt();
    if (ctx.optional_jumps->empty()) {
        ctx.optional_jumps.reset();
        return ok ? computed() : ExpressionResult::abrupt();
    }
    finish_chain(ctx, Value::undefined());
    return computed();
}

// `delete a?.b`: the reference is deleted; a short-circuited chain is true.
ExpressionResult compile_delete_chain(CompileContext& ctx, const ast::ChainExpression& chain) {
    const bool outermost = !ctx.optional_jumps;
    if (outermost) ctx.optional_jumps.emplace();
    const ExpressionResult r = compile_chain_element(ctx, chain.expression);
    if (!r.is_abrupt()) {
        if (r.is_value())
            ctx.ec.add_instruction_with_constant(I::StoreConstant, Value::boolean(true));
        else
            ctx.ec.add_instruction(I::Delete);
    }
    if (!outermost) return r.is_abrupt() ? ExpressionResult::abrupt() : computed();
    if (ctx.optional_jumps->empty()) {
        ctx.optional_jumps.reset();
        return r.is_abrupt() ? ExpressionResult::abrupt() : computed();
    }
    finish_chain(ctx, Value::boolean(true));
    return computed();
}

// ---- binary, logical, conditional ---------------------------------------------------------------

void emit_binary_operator(CompileContext& ctx, ast::BinaryOperator op) {
    using B = ast::BinaryOperator;
    ExecutableContext& ec = ctx.ec;
    switch (op) {
        case B::Equality:
            ec.add_instruction(I::IsLooselyEqual);
            return;
        case B::Inequality:
            ec.add_instruction(I::IsLooselyEqual);
            ec.add_instruction(I::LogicalNot);
            return;
        case B::StrictEquality:
            ec.add_instruction(I::IsStrictlyEqual);
            return;
        case B::StrictInequality:
            ec.add_instruction(I::IsStrictlyEqual);
            ec.add_instruction(I::LogicalNot);
            return;
        case B::LessThan:
            ec.add_instruction(I::LessThan);
            return;
        case B::LessEqualThan:
            ec.add_instruction(I::LessThanEquals);
            return;
        case B::GreaterThan:
            ec.add_instruction(I::GreaterThan);
            return;
        case B::GreaterEqualThan:
            ec.add_instruction(I::GreaterThanEquals);
            return;
        case B::In:
            ec.add_instruction(I::HasProperty);
            return;
        case B::Instanceof:
            ec.add_instruction(I::InstanceofOperator);
            return;
        default:
            ec.add_instruction(Instruction(uint8_t(I::ApplyAdditionBinaryOperator) + uint8_t(op) -
                                           uint8_t(B::Addition)));
    }
}

bool is_addition(const ast::Expression& e) {
    return e.tag == ET::BinaryExpression &&
           e.as<ast::BinaryExpression>()->op == ast::BinaryOperator::Addition;
}

bool is_string_part(ast::Expression e) {
    e = bare(e);
    return e.tag == ET::StringLiteral || e.tag == ET::TemplateLiteral;
}

ExpressionResult compile_binary(CompileContext& ctx, const ast::BinaryExpression& b);

// The flattened form of a left-nested run of `+` with string parts; none
// when the run does not qualify.
std::optional<ExpressionResult> compile_concatenation(CompileContext& ctx,
                                                      const ast::BinaryExpression& top) {
    std::vector<const ast::BinaryExpression*> nodes;
    for (const ast::BinaryExpression* n = &top;;) {
        nodes.push_back(n);
        const ast::Expression left = bare(n->left);
        if (!is_addition(left)) break;
        n = left.as<ast::BinaryExpression>();
    }
    std::reverse(nodes.begin(), nodes.end());
    const uint32_t n = uint32_t(nodes.size());
    auto operand = [&](uint32_t i) { return i == 0 ? nodes[0]->left : nodes[i - 1]->right; };
    uint32_t k = 0;
    if (is_string_part(operand(0))) {
        if (n < 2) return std::nullopt;
    } else {
        k = 1;
        while (k <= n && !is_string_part(operand(k))) ++k;
        if (k > n || n - k < 2) return std::nullopt;
    }
    uint32_t count = 0;
    auto unwind = [&] {
        forget(ctx, count);
        return ExpressionResult::abrupt();
    };
    if (k == 0) {
        if (compile_expression_value(ctx, operand(0)).is_abrupt()) return unwind();
    } else {
        ctx.concatenation_memo = nodes[k - 1];
        const ExpressionResult first = compile_binary(ctx, *nodes[k - 1]);
        if (!read(ctx, first)) return unwind();
    }
    ctx.push_stack_value();
    ++count;
    for (uint32_t i = k + 1; i <= n; ++i) {
        if (compile_expression_value(ctx, operand(i)).is_abrupt()) return unwind();
        if (!is_string_part(operand(i))) ctx.ec.add_instruction(I::ToStringOperand);
        ctx.push_stack_value();
        ++count;
    }
    forget(ctx, count);
    ctx.ec.add_instruction_with_immediate(I::ConcatStrings, count);
    return computed();
}

bool has_fused_form(ast::BinaryOperator op) {
    using B = ast::BinaryOperator;
    return op >= B::Addition && op <= B::BitwiseAnd && op != B::Exponential;
}

ExpressionResult compile_binary(CompileContext& ctx, const ast::BinaryExpression& b) {
    if (b.op == ast::BinaryOperator::Addition) {
        const void* memo = ctx.concatenation_memo;
        ctx.concatenation_memo = nullptr;
        if (memo != &b)
            if (auto r = compile_concatenation(ctx, b)) return *r;
        if (is_addition(bare(b.left))) ctx.concatenation_memo = bare(b.left).node;
    }
    const ExpressionResult left = compile_expression(ctx, b.left);
    if (left.is_abrupt()) return left;
    if (left.form == ResultForm::StackSlot && left.slot <= 2047 && has_fused_form(b.op) &&
        !is_literal_expression(bare(b.right))) {
        if (auto slot = kept_slot_of_identifier(ctx, b.left, b.right); slot && *slot == left.slot) {
            if (compile_expression_value(ctx, b.right).is_abrupt())
                return ExpressionResult::abrupt();
            ctx.ec.apply_binary_operator_to_index(
                Instruction(uint8_t(I::ApplyAdditionBinaryOperator) + uint8_t(b.op) -
                            uint8_t(ast::BinaryOperator::Addition)),
                left.slot);
            return computed();
        }
    }
    if (!read(ctx, left)) return ExpressionResult::abrupt();
    ctx.push_stack_value();
    if (compile_expression_value(ctx, b.right).is_abrupt()) {
        ctx.forget_stack_value();
        return ExpressionResult::abrupt();
    }
    ctx.forget_stack_value();
    emit_binary_operator(ctx, b.op);
    return computed();
}

ExpressionResult compile_logical(CompileContext& ctx, const ast::LogicalExpression& l) {
    const ValueResult left = compile_expression_value(ctx, l.left);
    if (left.is_abrupt()) return ExpressionResult::abrupt();
    const uint32_t jump = ctx.emit_jump(Instruction(uint8_t(I::JumpIfTrueKeep) + uint8_t(l.op)));
    const ValueResult right = compile_expression_value(ctx, l.right);
    ctx.patch_jump_to_here(jump);
    return value(join_value_hints(ctx.agent(), left, right));
}

ExpressionResult compile_conditional(CompileContext& ctx, const ast::ConditionalExpression& c) {
    std::optional<JumpList> when_false = compile_condition_jumps(ctx, c.test, false);
    if (!when_false) return ExpressionResult::abrupt();
    const ValueResult a = compile_expression_value(ctx, c.consequent);
    const uint32_t over = ctx.emit_jump();
    ctx.patch_jumps_to_here(std::move(*when_false));
    const ValueResult b = compile_expression_value(ctx, c.alternate);
    ctx.patch_jump_to_here(over);
    return value(join_value_hints(ctx.agent(), a, b));
}

// ---- unary and update
// ----------------------------------------------------------------------------

ExpressionResult compile_unary(CompileContext& ctx, const ast::UnaryExpression& u) {
    using U = ast::UnaryOperator;
    ExecutableContext& ec = ctx.ec;
    const ast::Expression arg = bare(u.argument);
    switch (u.op) {
        case U::UnaryPlus:
        case U::UnaryNegation: {
            if (arg.tag == ET::NumericLiteral) {
                double d = arg.as<ast::NumericLiteral>()->value;
                if (u.op == U::UnaryNegation) d = -d;
                const Value v = Number::from_f64(ctx.agent(), d);
                ec.add_instruction_with_constant(I::StoreConstant, v);
                return value(ValueResult::of(v));
            }
            if (compile_expression_value(ctx, u.argument).is_abrupt())
                return ExpressionResult::abrupt();
            ec.add_instruction(u.op == U::UnaryPlus ? I::ToNumber : I::UnaryMinus);
            return computed();
        }
        case U::LogicalNot:
        case U::BitwiseNot:
            if (compile_expression_value(ctx, u.argument).is_abrupt())
                return ExpressionResult::abrupt();
            ec.add_instruction(u.op == U::LogicalNot ? I::LogicalNot : I::BitwiseNot);
            return computed();
        case U::Void:
            if (!is_literal_expression(arg) &&
                compile_expression_value(ctx, u.argument).is_abrupt())
                return ExpressionResult::abrupt();
            ec.add_instruction_with_constant(I::StoreConstant, Value::undefined());
            return value(ValueResult::of(Value::undefined()));
        case U::Typeof:
        case U::Delete: {
            if (u.op == U::Delete && arg.tag == ET::ChainExpression)
                return compile_delete_chain(ctx, *arg.as<ast::ChainExpression>());
            const ExpressionResult r = compile_expression(ctx, u.argument);
            const Instruction op = u.op == U::Typeof ? I::Typeof : I::Delete;
            switch (r.form) {
                case ResultForm::Abrupt:
                    return r;
                case ResultForm::Value:
                    if (op == I::Delete) {
                        ec.add_instruction_with_constant(I::StoreConstant, Value::boolean(true));
                        return value(ValueResult::of(Value::boolean(true)));
                    }
                    break;
                case ResultForm::StackSlot:
                    if (op == I::Delete) {
                        ec.add_instruction_with_constant(I::StoreConstant, Value::boolean(false));
                        return value(ValueResult::of(Value::boolean(false)));
                    }
                    ec.add_instruction_with_immediate(I::GetValueFromIndex, r.slot);
                    break;
                case ResultForm::UninitializedBinding:
                    ctx.compile_get_value(r);
                    return ExpressionResult::abrupt();
                case ResultForm::BindingSite:
                    ec.add_instruction_with_binding_site(I::ResolveBindingAtSite,
                                                         ctx.key_of(r.name), r.site);
                    break;
                case ResultForm::GlobalSite:
                    ec.add_instruction_with_binding_site(I::ResolveGlobalAtSite, ctx.key_of(r.name),
                                                         r.site);
                    break;
                default:
                    break;
            }
            ec.add_instruction(op);
            return computed();
        }
    }
    unreachable_code();
}

// The reference of a simple assignment target; abrupt on failure.
ExpressionResult compile_simple_target(CompileContext& ctx, const ast::AssignmentTarget& t) {
    switch (t.tag) {
        case TT::Identifier:
            return compile_expression(ctx, ast::Expression{ET::IdentifierReference, t.node});
        case TT::StaticMemberExpression:
        case TT::ComputedMemberExpression:
        case TT::PrivateFieldExpression:
            return compile_member(ctx, expression_of(t.raw(), t.node));
        default:
            unreachable_code();
    }
}

ExpressionResult compile_update(CompileContext& ctx, const ast::UpdateExpression& u,
                                bool result_needed) {
    ExecutableContext& ec = ctx.ec;
    const bool decrement = u.op == ast::UpdateOperator::Decrement;
    ExpressionResult r = compile_simple_target(ctx, u.argument);
    if (r.is_abrupt()) return r;
    if (r.form == ResultForm::StackSlot && r.flag) {
        if (!result_needed) {
            ec.add_instruction_with_immediate(decrement ? I::DecrementIndex : I::IncrementIndex,
                                              r.slot);
            return computed();
        }
        if (r.slot <= 8191) {
            ec.add_instruction_with_immediate(
                I::StepIndex, r.slot | (decrement ? 0x2000u : 0u) | (u.prefix ? 0x4000u : 0x8000u));
            return computed();
        }
    }
    if (r.form == ResultForm::GlobalSite) r.flag = true;
    if (!ctx.compile_get_value_keep_reference(r)) return ExpressionResult::abrupt();
    if (r.form == ResultForm::KeyedReference && !r.name.is_empty()) {
        const uint32_t flags = (decrement ? 1u : 0u) | (result_needed ? (u.prefix ? 2u : 4u) : 0u);
        ec.push_opcode(I::StepValueWithCache);
        ec.add_index(ec.add_cache(ec.services().lookup_cache_for_key(
            ec.services().data, ctx.agent(), ctx.key_of(r.name))));
        ec.add_index(flags);
        return computed();
    }
    ec.add_instruction(I::ToNumeric);
    const Instruction step = decrement ? I::Decrement : I::Increment;
    bool abrupt;
    if (!result_needed) {
        ec.add_instruction(step);
        abrupt = ctx.store_to_binding(r);
    } else if (!u.prefix) {
        ctx.push_stack_value_copy();
        ec.add_instruction(step);
        abrupt = ctx.store_to_binding(r);
        ctx.pop_stack_value_into_result();
    } else {
        ec.add_instruction(step);
        ctx.push_stack_value_copy();
        abrupt = ctx.store_to_binding(r);
        ctx.pop_stack_value_into_result();
    }
    return abrupt ? ExpressionResult::abrupt() : computed();
}

// ---- assignment
// ----------------------------------------------------------------------------------

bool bind_assignment_target(CompileContext& ctx, const ast::AssignmentTarget& t);

// `o.name = v`, `o.name op= v`, `o[k] = v` and `o[k] op= v` whose value
// nobody reads: the put instructions that leave the result register empty;
// `o[k] = v` and `o[k] op= v` whose value is read: the put that leaves the
// value there. A slot object that the right side cannot write is read from
// its slot by the put itself. `o[k] op= v` pushes the object and the key,
// reads the element under them (the read leaves the key converted where it
// lies, as a reference would hold it) and puts the operator's result under
// the same key. None when the target has no such form (super, a key without
// a constant).
std::optional<ExpressionResult> compile_member_store(CompileContext& ctx,
                                                     const ast::AssignmentExpression& a,
                                                     bool result_needed) {
    using A = ast::AssignmentOperator;
    ExecutableContext& ec = ctx.ec;
    const bool compound = a.op != A::Assign;
    if (a.op > A::BitwiseAnd || (result_needed && a.left.tag != TT::ComputedMemberExpression))
        return std::nullopt;
    const Instruction operator_op =
        Instruction(uint8_t(I::ApplyAdditionBinaryOperator) + uint8_t(a.op) - 1);
    auto right_side = [&](uint32_t pushed) {
        const bool ok = !compile_expression_value(ctx, a.right).is_abrupt();
        forget(ctx, pushed);
        return ok;
    };
    if (a.left.tag == TT::StaticMemberExpression) {
        const auto& m = *a.left.as<ast::StaticMemberExpression>();
        if (m.object.tag == ET::Super || m.optional) return std::nullopt;
        const Value key = ctx.string_constant(m.property.name.view());
        if (!ec.can_add_identifier(ctx.key_of(key))) return std::nullopt;
        const uint32_t cache =
            ec.services().lookup_cache_for_key(ec.services().data, ctx.agent(), ctx.key_of(key));
        if (!compound && m.object.tag == ET::ThisExpression && ctx.this_bound_from_call) {
            // `this.p = v`: the put reads the this value itself once `v` is
            // in the result register.
            if (!right_side(0)) return ExpressionResult::abrupt();
            ec.add_instruction_with_identifier_and_cache(I::PutThisPropertyWithCache,
                                                         ctx.key_of(key));
            return computed();
        }
        const std::optional<uint32_t> kept = kept_slot_of_identifier(ctx, m.object, a.right);
        const ExpressionResult object = compile_expression(ctx, m.object);
        if (object.is_abrupt()) return ExpressionResult::abrupt();
        if (kept && object.form == ResultForm::StackSlot && object.slot == *kept) {
            if (compound) {
                if (!read(ctx, object) ||
                    !read(ctx, ctx.compile_property_key(m.property.name.view())))
                    return ExpressionResult::abrupt();
                ctx.push_stack_value();
            }
            if (!right_side(compound ? 1 : 0)) return ExpressionResult::abrupt();
            if (compound) ec.add_instruction(operator_op);
            ec.emit_put_index_property_with_cache(key, cache, *kept);
            return computed();
        }
        if (!read(ctx, object)) return ExpressionResult::abrupt();
        if (compound) {
            ctx.push_stack_value_copy();
            if (!read(ctx, ctx.compile_property_key(m.property.name.view()))) {
                ctx.forget_stack_value();
                return ExpressionResult::abrupt();
            }
        }
        ctx.push_stack_value();
        if (!right_side(compound ? 1 : 0)) {
            ctx.forget_stack_value();
            return ExpressionResult::abrupt();
        }
        if (compound) ec.add_instruction(operator_op);
        ec.add_instruction_with_identifier_and_cache(I::PutPropertyWithCache, ctx.key_of(key));
        ctx.forget_stack_value();
        return computed();
    }
    if (a.left.tag != TT::ComputedMemberExpression) return std::nullopt;
    const auto& m = *a.left.as<ast::ComputedMemberExpression>();
    if (m.object.tag == ET::Super || m.optional) return std::nullopt;
    // The pushed key's slot must fit the read's key word.
    if (compound && ec.stack_depth_ + 1 > bytecode::kStepSlotMask) return std::nullopt;
    if (!read(ctx, compile_expression(ctx, m.object))) return ExpressionResult::abrupt();
    ctx.push_stack_value();
    if (compile_expression_value(ctx, m.expression).is_abrupt()) {
        ctx.forget_stack_value();
        return ExpressionResult::abrupt();
    }
    ctx.push_stack_value();
    if (compound) {
        const uint32_t key_slot = ec.stack_depth_ - 1;
        ec.add_instruction_with_two_immediates(I::GetIndexValueWithIndexKey, key_slot - 1,
                                               key_slot | bytecode::kConvertedKeyFlags);
        ctx.push_stack_value();
        if (!right_side(3)) return ExpressionResult::abrupt();
        ec.add_instruction(operator_op);
    } else if (!right_side(2)) {
        return ExpressionResult::abrupt();
    }
    ec.add_instruction(result_needed ? I::PutValueWithExpressionKeyKeepValue
                                     : I::PutValueWithExpressionKey);
    return computed();
}

}  // namespace

namespace {

// Replaces an undefined value in the result register by the initializer's
// value; an anonymous function there is named after an identifier target.
void apply_target_default(CompileContext& ctx, const ast::AssignmentTarget& target,
                          const ast::Expression& init) {
    const uint32_t skip = ctx.ec.jump_if_not_undefined_keep();
    if (target.tag == TT::Identifier && is_anonymous_function_definition(init)) {
        ctx.ec.add_instruction_with_constant(
            I::StoreConstant,
            ctx.string_constant(
                static_cast<const ast::IdentifierReference*>(target.node)->name.view()));
        ctx.named_evaluation = NamedEvaluationName::InResultRegister;
    }
    const bool abrupt = compile_expression_value(ctx, init).is_abrupt();
    ctx.named_evaluation = NamedEvaluationName::None;
    if (!abrupt) ctx.ec.add_instruction(I::Load);
    ctx.patch_jump_to_here(skip);
    ctx.ec.push_opcode(I::Store);
}

// After the value is read: its default, the reference held across it, and
// the store into the target.
bool finish_simple_target(CompileContext& ctx, const ast::AssignmentTarget& target,
                          const ast::Expression* init, bool held, const ExpressionResult& r) {
    if (init) apply_target_default(ctx, target, *init);
    if (held) ctx.ec.add_instruction(I::PopReference);
    return ctx.store_to_binding(r);
}

// One element (or the rest) of an array assignment pattern. The reference of
// a target that is not a pattern is made before the iterator is stepped.
bool assign_array_element(CompileContext& ctx, const ast::AssignmentTarget& element, bool rest) {
    const ast::AssignmentTarget* target = &element;
    const ast::Expression* init = nullptr;
    ast::AssignmentTarget inner_target;
    ast::Expression inner_init;
    if (element.tag == TT::WithDefault) {
        const auto& d = *element.as<ast::AssignmentTargetWithDefault>();
        inner_target = d.binding;
        inner_init = d.init;
        target = &inner_target;
        init = &inner_init;
    }
    const Instruction step = rest ? I::IteratorRestIntoArray : I::IteratorStepValueOrUndefined;
    if (target->tag == TT::ObjectAssignmentTarget || target->tag == TT::ArrayAssignmentTarget) {
        ctx.ec.add_instruction(step);
        return assign_to_target(ctx, element);
    }
    const ExpressionResult r = compile_simple_target(ctx, *target);
    if (r.is_abrupt()) return true;
    const bool held = is_register_reference(r.form);
    if (held) ctx.ec.add_instruction(I::PushReference);
    ctx.ec.add_instruction(step);
    return finish_simple_target(ctx, *target, init, held, r);
}

}  // namespace

bool assign_to_target(CompileContext& ctx, const ast::AssignmentTarget& t) {
    if (t.tag == TT::ArrayAssignmentTarget || t.tag == TT::ObjectAssignmentTarget)
        return bind_assignment_target(ctx, t);
    if (t.tag == TT::WithDefault) {
        const auto& d = *t.as<ast::AssignmentTargetWithDefault>();
        apply_target_default(ctx, d.binding, d.init);
        return assign_to_target(ctx, d.binding);
    }
    // The value waits on the stack while the target's reference is made.
    ctx.push_stack_value();
    const ExpressionResult r = compile_simple_target(ctx, t);
    if (r.is_abrupt()) {
        ctx.forget_stack_value();
        return true;
    }
    const bool held = is_register_reference(r.form);
    if (held) ctx.ec.add_instruction(I::PushReference);
    ctx.pop_stack_value_into_result();
    if (held) ctx.ec.add_instruction(I::PopReference);
    return ctx.store_to_binding(r);
}

namespace {

// Destructuring assignment from the value in the result register.
bool bind_assignment_target(CompileContext& ctx, const ast::AssignmentTarget& t) {
    if (t.tag == TT::ObjectAssignmentTarget) {
        const auto& o = *t.as<ast::ObjectAssignmentTarget>();
        ctx.ec.add_instruction(I::ToObject);
        ctx.push_stack_value();
        for (const ast::AssignmentTargetProperty p : o.properties) {
            if (!o.rest && p.tag == ast::PropertyTargetTag::Property) {
                // `name: target`: a target that is not a pattern has its
                // reference made before the property is read.
                const auto& pp = *p.as<ast::AssignmentTargetPropertyProperty>();
                ast::AssignmentTarget inner_target = pp.binding;
                ast::Expression inner_init;
                const ast::AssignmentTarget* inner = &inner_target;
                const ast::Expression* init = nullptr;
                if (inner->tag == TT::WithDefault) {
                    const auto& d = *inner->as<ast::AssignmentTargetWithDefault>();
                    inner_target = d.binding;
                    inner_init = d.init;
                    init = &inner_init;
                }
                if (pp.name.raw() == uint8_t(ast::PropertyNameTag::StaticIdentifier) &&
                    inner->tag != TT::ObjectAssignmentTarget &&
                    inner->tag != TT::ArrayAssignmentTarget) {
                    const ExpressionResult r = compile_simple_target(ctx, *inner);
                    if (r.is_abrupt()) {
                        ctx.forget_stack_value();
                        return true;
                    }
                    const bool held = is_register_reference(r.form);
                    if (held) ctx.ec.add_instruction(I::PushReference);
                    ctx.ec.add_instruction(I::StoreCopy);
                    if (!ctx.compile_get_value(ctx.compile_property_key(
                            pp.name.as<ast::IdentifierName>()->name.view()))) {
                        ctx.forget_stack_value();
                        return true;
                    }
                    if (finish_simple_target(ctx, *inner, init, held, r)) {
                        ctx.forget_stack_value();
                        return true;
                    }
                    continue;
                }
                if (pp.name.raw() != uint8_t(ast::PropertyNameTag::StaticIdentifier) &&
                    pp.name.raw() != uint8_t(ast::PropertyNameTag::PrivateIdentifier) &&
                    inner->tag != TT::ObjectAssignmentTarget &&
                    inner->tag != TT::ArrayAssignmentTarget) {
                    // `[key]: target`: the key is evaluated and converted,
                    // then the target's reference made, then the property read.
                    ctx.ec.add_instruction(I::StoreCopy);
                    ctx.push_stack_value();
                    if (compile_expression_value(ctx, expression_of(pp.name.raw(), pp.name.node))
                            .is_abrupt()) {
                        ctx.forget_stack_value();
                        ctx.forget_stack_value();
                        return true;
                    }
                    ctx.ec.add_instruction(I::ToPropertyKey);
                    ctx.push_stack_value();
                    const ExpressionResult r = compile_simple_target(ctx, *inner);
                    if (r.is_abrupt()) {
                        ctx.forget_stack_value();
                        ctx.forget_stack_value();
                        ctx.forget_stack_value();
                        return true;
                    }
                    const bool held = is_register_reference(r.form);
                    if (held) ctx.ec.add_instruction(I::PushReference);
                    ctx.pop_stack_value_into_result();
                    ctx.forget_stack_value();
                    ctx.ec.add_instruction(I::EvaluatePropertyAccessWithExpressionKey);
                    if (!ctx.compile_get_value(keyed(Value::empty()))) {
                        ctx.forget_stack_value();
                        return true;
                    }
                    if (finish_simple_target(ctx, *inner, init, held, r)) {
                        ctx.forget_stack_value();
                        return true;
                    }
                    continue;
                }
            }
            ctx.ec.add_instruction(I::StoreCopy);
            ExpressionResult ref;
            const ast::AssignmentTarget* target = nullptr;
            ast::AssignmentTarget shorthand;
            ast::Expression shorthand_default = ast::kNoExpression;
            if (p.tag == ast::PropertyTargetTag::Identifier) {
                const auto& id = *p.as<ast::AssignmentTargetPropertyIdentifier>();
                ref = ctx.compile_property_key(id.binding.name.view());
                shorthand.tag = TT::Identifier;
                shorthand.node = const_cast<ast::IdentifierReference*>(&id.binding);
                target = &shorthand;
                if (id.init.tag != ET::Absent) shorthand_default = id.init;
            } else {
                const auto& pp = *p.as<ast::AssignmentTargetPropertyProperty>();
                if (pp.name.raw() == uint8_t(ast::PropertyNameTag::StaticIdentifier)) {
                    ref = ctx.compile_property_key(pp.name.as<ast::IdentifierName>()->name.view());
                } else if (pp.name.raw() == uint8_t(ast::PropertyNameTag::PrivateIdentifier)) {
                    unreachable_code();
                } else {
                    ctx.push_stack_value();
                    if (compile_expression_value(ctx, expression_of(pp.name.raw(), pp.name.node))
                            .is_abrupt()) {
                        ctx.forget_stack_value();
                        ctx.forget_stack_value();
                        return true;
                    }
                    ctx.forget_stack_value();
                    ctx.ec.add_instruction(I::EvaluatePropertyAccessWithExpressionKey);
                    ref = keyed(Value::empty());
                }
                shorthand = pp.binding;
                target = &shorthand;
            }
            const bool rest = o.rest != nullptr;
            if (!(rest ? ctx.compile_get_value_keep_reference(ref) : ctx.compile_get_value(ref))) {
                ctx.forget_stack_value();
                return true;
            }
            if (rest) ctx.ec.add_instruction(I::PushReference);
            bool abrupt;
            if (shorthand_default.tag != ET::Absent)
                apply_target_default(ctx, shorthand, shorthand_default);
            abrupt = assign_to_target(ctx, *target);
            if (abrupt) {
                ctx.forget_stack_value();
                return true;
            }
        }
        if (o.rest) {
            ctx.pop_stack_value_into_result();
            ctx.ec.add_instruction_with_immediate(I::CopyDataPropertiesIntoObject,
                                                  uint32_t(o.properties.size()));
            return assign_to_target(ctx, o.rest->target);
        }
        ctx.pop_stack_value();
        return false;
    }
    const auto& a = *t.as<ast::ArrayAssignmentTarget>();
    const uint32_t handler = ctx.begin_iterator(false, FinaliserKind::ClosingIterator);
    bool abrupt = false;
    for (const ast::AssignmentTarget el : a.elements) {
        if (el.tag == TT::Hole) {
            ctx.ec.add_instruction(I::IteratorStepValueOrUndefined);
            continue;
        }
        if (assign_array_element(ctx, el, false)) {
            abrupt = true;
            break;
        }
    }
    if (!abrupt && a.rest) abrupt = assign_array_element(ctx, a.rest->target, true);
    ctx.pop_finaliser(FinaliserKind::ClosingIterator);
    // An error of the closing return() is not the pattern's to handle.
    if (!ctx.ec.unreachable_) {
        ctx.ec.add_instruction(I::PopExceptionJumpTarget);
        if (a.rest)
            ctx.ec.add_instruction(I::IteratorPop);
        else
            ctx.close_and_pop_iterator();
    }
    const uint32_t over = ctx.emit_jump();
    ctx.patch_jump_to_here(handler);
    ctx.ec.add_instruction(I::IteratorCloseWithError);
    ctx.ec.add_instruction(I::IteratorPop);
    ctx.ec.add_instruction(I::Throw);
    ctx.patch_jump_to_here(over);
    return abrupt;
}

void begin_named_evaluation(CompileContext& ctx, const ExpressionResult& target) {
    Value name = target.name;
    if (target.form == ResultForm::UninitializedBinding) name = ctx.string_constant(target.text);
    if (!(name.is_small_string() || name.is_heap_string()))
        panic("a function named by a key that is no String");
    ctx.ec.add_instruction_with_constant(I::StoreConstant, name);
    ctx.named_evaluation = NamedEvaluationName::InResultRegister;
}

ExpressionResult compile_assignment(CompileContext& ctx, const ast::AssignmentExpression& a,
                                    bool result_needed) {
    using A = ast::AssignmentOperator;
    ExecutableContext& ec = ctx.ec;
    if (a.left.tag == TT::ArrayAssignmentTarget || a.left.tag == TT::ObjectAssignmentTarget) {
        if (a.op != A::Assign)
            panic("SyntaxError: Invalid left-hand side in assignment expression");
        const ValueResult v = compile_expression_value(ctx, a.right);
        if (v.is_abrupt()) return ExpressionResult::abrupt();
        ctx.push_stack_value_copy();
        const bool abrupt = bind_assignment_target(ctx, a.left);
        ctx.pop_stack_value_into_result();
        return abrupt ? ExpressionResult::abrupt() : value(v);
    }
    if (std::optional<ExpressionResult> r = compile_member_store(ctx, a, result_needed)) return *r;
    ExpressionResult target = compile_simple_target(ctx, a.left);
    if (target.is_abrupt()) return target;
    const bool unparenthesised = a.left.tag == TT::Identifier &&
                                 a.left.as<ast::IdentifierReference>()->span.start == a.span.start;
    const bool names_function = unparenthesised && is_anonymous_function_definition(a.right);
    const bool pure = is_side_effect_free(ctx, a.right);
    if (a.op == A::Assign) {
        bool held = is_register_reference(target.form);
        if (target.form == ResultForm::GlobalSite && !target.flag) {
            ec.add_instruction_with_binding_site(
                pure && !names_function ? I::CheckGlobalAtSite : I::ResolveGlobalAtSite,
                ctx.key_of(target.name), target.site);
            target.form = ResultForm::RuntimeReference;
            target.has_site = true;
            held = true;
        }
        const bool push = held && !pure;
        if (push) ec.add_instruction(I::PushReference);
        if (names_function) begin_named_evaluation(ctx, target);
        const ValueResult v = compile_expression_value(ctx, a.right);
        ctx.named_evaluation = NamedEvaluationName::None;
        if (v.is_abrupt()) return ExpressionResult::abrupt();
        if (result_needed) ctx.push_stack_value_copy();
        if (push) ec.add_instruction(I::PopReference);
        const bool abrupt = ctx.store_to_binding(target);
        if (result_needed) ctx.pop_stack_value_into_result();
        return abrupt ? ExpressionResult::abrupt() : value(v);
    }
    if (target.form == ResultForm::GlobalSite) target.flag = true;
    if (!ctx.compile_get_value_keep_reference(target)) return ExpressionResult::abrupt();
    const bool push = is_register_reference(target.form) && !pure;
    if (a.op <= A::BitwiseAnd) {
        ctx.push_stack_value();
        if (push) ec.add_instruction(I::PushReference);
        if (compile_expression_value(ctx, a.right).is_abrupt()) {
            ctx.forget_stack_value();
            return ExpressionResult::abrupt();
        }
        ctx.forget_stack_value();
        ec.add_instruction(
            Instruction(uint8_t(I::ApplyAdditionBinaryOperator) + uint8_t(a.op) - 1));
        if (result_needed) ctx.push_stack_value_copy();
        if (push) ec.add_instruction(I::PopReference);
        const bool abrupt = ctx.store_to_binding(target);
        if (result_needed) ctx.pop_stack_value_into_result();
        return abrupt ? ExpressionResult::abrupt() : computed();
    }
    // ||=, &&=, ??=
    if (push) ec.add_instruction(I::PushReference);
    ctx.push_stack_value_copy();
    if (a.op == A::LogicalOr) ec.add_instruction(I::LogicalNot);
    if (a.op == A::LogicalNullish) ec.add_instruction(I::IsNullOrUndefined);
    const uint32_t skip = ctx.emit_jump(I::JumpIfNot);
    ctx.pop_stack_value_into_result();
    if (names_function) begin_named_evaluation(ctx, target);
    const ValueResult v = compile_expression_value(ctx, a.right);
    ctx.named_evaluation = NamedEvaluationName::None;
    std::optional<uint32_t> end;
    if (!v.is_abrupt()) {
        ctx.push_stack_value_copy();
        if (push) ec.add_instruction(I::PopReference);
        const bool abrupt = ctx.store_to_binding(target);
        ctx.pop_stack_value_into_result();
        if (!abrupt) end = ctx.emit_jump();
    }
    ctx.record_stack_value();
    ctx.patch_jump_to_here(skip);
    ctx.pop_stack_value_into_result();
    if (push) ec.add_instruction(I::PopReference);
    if (is_register_reference(target.form)) ec.add_instruction(I::DropReference);
    if (end) ctx.patch_jump_to_here(*end);
    return computed();
}

// ---- array literals
// ------------------------------------------------------------------------------

ExpressionResult compile_array(CompileContext& ctx, const ast::ArrayExpression& arr) {
    const uint32_t n = uint32_t(arr.elements.size());
    bool simple = n >= 1 && n <= 65535;
    bool needs_try = false;
    for (const ast::ArrayExpressionElement& el : arr.elements) {
        if (el.tag == uint8_t(ast::ArrayElementTag::Spread) ||
            el.tag == uint8_t(ast::ArrayElementTag::Elision))
            simple = false;
        if (el.tag == uint8_t(ast::ArrayElementTag::Spread) ||
            (el.tag != uint8_t(ast::ArrayElementTag::Elision) &&
             !is_literal_expression(expression_of(el.tag, el.node))))
            needs_try = true;
    }
    if (simple) {
        uint32_t pushed = 0;
        for (const ast::ArrayExpressionElement& el : arr.elements) {
            if (compile_expression_value(ctx, expression_of(el.tag, el.node)).is_abrupt()) {
                forget(ctx, pushed);
                return ExpressionResult::abrupt();
            }
            ctx.push_stack_value();
            ++pushed;
        }
        forget(ctx, pushed);
        ctx.ec.add_instruction_with_immediate(I::ArrayFromStack, n);
        return computed();
    }
    ctx.ec.add_instruction_with_immediate(I::ArrayCreate, std::min<uint32_t>(n, 65535));
    ctx.push_stack_value();
    uint32_t handler = 0;
    if (needs_try) handler = ctx.enter_try_block();
    JumpList iterator_handlers;
    bool abrupt = false;
    for (const ast::ArrayExpressionElement& el : arr.elements) {
        if (el.tag == uint8_t(ast::ArrayElementTag::Elision)) {
            ctx.ec.add_instruction(I::ArrayElision);
            continue;
        }
        if (el.tag == uint8_t(ast::ArrayElementTag::Spread)) {
            if (compile_expression_value(ctx, el.as<ast::SpreadElement>()->argument).is_abrupt()) {
                abrupt = true;
                break;
            }
            iterator_handlers.push_back(ctx.begin_iterator(false));
            const uint32_t loop = ctx.ec.mark_jump_target();
            const uint32_t done = ctx.ec.add_jump_instruction(I::IteratorStepValue);
            ctx.ec.add_instruction(I::ArrayPush);
            const uint32_t back = ctx.emit_jump();
            ctx.patch_jump(back, loop);
            ctx.patch_jump_to_here(done);
            ctx.pop_finaliser(FinaliserKind::Iterator);
            ctx.end_iterator();
            continue;
        }
        if (compile_expression_value(ctx, expression_of(el.tag, el.node)).is_abrupt()) {
            abrupt = true;
            break;
        }
        ctx.ec.add_instruction(I::ArrayPush);
    }
    if (abrupt) {
        if (needs_try) ctx.pop_finaliser(FinaliserKind::ExceptionTarget);
        // Iterator entries of a spread that did not finish are gone with it.
        while (!ctx.finalisers.empty() && ctx.finalisers.back().kind == FinaliserKind::Iterator)
            ctx.pop_finaliser(FinaliserKind::Iterator);
        ctx.forget_stack_value();
        return ExpressionResult::abrupt();
    }
    if (needs_try) {
        ctx.exit_try_block();
        const uint32_t over = ctx.emit_jump();
        if (!iterator_handlers.empty()) {
            ctx.patch_jumps_to_here(std::move(iterator_handlers));
            ctx.ec.add_instruction(I::PopExceptionJumpTarget);
            ctx.ec.add_instruction(I::IteratorPop);
        }
        ctx.patch_jump_to_here(handler);
        ctx.ec.add_instruction(I::UpdateEmpty);
        ctx.ec.add_instruction(I::Throw);
        ctx.patch_jump_to_here(over);
    }
    ctx.pop_stack_value_into_result();
    return computed();
}

// ---- object literals
// ------------------------------------------------------------------------------

bool is_static_key(const ast::ObjectProperty& p) {
    return !p.computed && p.key.raw() == uint8_t(ast::PropertyNameTag::StaticIdentifier);
}

std::string_view static_key_text(const ast::ObjectProperty& p) {
    return p.key.as<ast::IdentifierName>()->name.view();
}

bool is_proto_setter(const ast::ObjectProperty& p) {
    return is_static_key(p) && p.kind == ast::PropertyKind::Init && !p.method && !p.shorthand &&
           static_key_text(p) == "__proto__";
}

std::optional<bool> fast_shape_null_prototype(const ast::ObjectExpression& o) {
    std::vector<std::string_view> names;
    bool null_prototype = false;
    for (const ast::ObjectPropertyKind k : o.properties) {
        if (k.tag != ast::ObjectPropertyTag::Property) return std::nullopt;
        const ast::ObjectProperty& p = *k.as<ast::ObjectProperty>();
        if (p.kind != ast::PropertyKind::Init || p.method || !is_static_key(p)) return std::nullopt;
        if (is_proto_setter(p)) {
            const ast::Expression v = bare(p.value);
            const bool null_value = v.tag == ET::NullLiteral;
            const bool undefined_value =
                (v.tag == ET::UnaryExpression &&
                 v.as<ast::UnaryExpression>()->op == ast::UnaryOperator::Void) ||
                (v.tag == ET::IdentifierReference &&
                 v.as<ast::IdentifierReference>()->name.view() == "undefined");
            if (!null_value && !undefined_value) return std::nullopt;
            null_prototype |= null_value;
        }
        names.push_back(static_key_text(p));
    }
    std::sort(names.begin(), names.end());
    if (std::adjacent_find(names.begin(), names.end()) != names.end()) return std::nullopt;
    return null_prototype;
}

uint32_t add_shape(ExecutableContext& ec, uint32_t handle) {
    auto it = std::find(ec.shapes_.begin(), ec.shapes_.end(), handle);
    if (it != ec.shapes_.end()) return uint32_t(it - ec.shapes_.begin());
    ec.shapes_.push_back(handle);
    return uint32_t(ec.shapes_.size() - 1);
}

// The record of a method's or accessor's function.
std::optional<FunctionExpressionRecord> compile_method_function(CompileContext& ctx,
                                                                const ast::Expression& f) {
    if (f.tag != ET::FunctionExpression) unreachable_code();
    if (!f.as<ast::Function>()->body)
        panic("ECMAScriptFunction cannot refer to a TypeScript function declaration");
    return ctx.function_compiler.compile(ctx.function_compiler.data, ctx, f);
}

ExpressionResult compile_object(CompileContext& ctx, const ast::ObjectExpression& o) {
    ExecutableContext& ec = ctx.ec;
    if (auto null_prototype = fast_shape_null_prototype(o)) {
        std::vector<PropertyKey> keys;
        uint32_t pushed = 0;
        for (const ast::ObjectPropertyKind k : o.properties) {
            const ast::ObjectProperty& p = *k.as<ast::ObjectProperty>();
            if (is_proto_setter(p)) continue;
            const PropertyKey key{property_key_from_str(ctx, static_key_text(p))};
            keys.push_back(key);
            if (is_anonymous_function_definition(p.value)) {
                ec.store_property_key_constant(key);
                ctx.named_evaluation = NamedEvaluationName::InResultRegister;
            }
            const ValueResult v = compile_expression_value(ctx, p.value);
            ctx.named_evaluation = NamedEvaluationName::None;
            if (v.is_abrupt()) {
                forget(ctx, pushed);
                return ExpressionResult::abrupt();
            }
            ctx.push_stack_value();
            ++pushed;
        }
        forget(ctx, pushed);
        const CompileServices& s = ec.services();
        if (!s.shape_for_object_literal) panic("the compiler has no object-shape service");
        const uint32_t shape = s.shape_for_object_literal(s.data, ctx.agent(), *null_prototype,
                                                          keys.data(), uint32_t(keys.size()));
        ec.push_opcode(I::ObjectCreateWithShape);
        ec.add_index(ec.limited(add_shape(ec, shape), limit_message::kShapes));
        return computed();
    }
    ec.add_instruction(I::ObjectCreate);
    ctx.record_stack_value();
    for (const ast::ObjectPropertyKind k : o.properties) {
        if (k.tag == ast::ObjectPropertyTag::Spread) {
            if (compile_expression_value(ctx, k.as<ast::SpreadElement>()->argument).is_abrupt()) {
                ctx.forget_stack_value();
                return ExpressionResult::abrupt();
            }
            ec.add_instruction(I::CopyDataProperties);
            continue;
        }
        const ast::ObjectProperty& p = *k.as<ast::ObjectProperty>();
        if (is_proto_setter(p)) {
            if (compile_expression_value(ctx, p.value).is_abrupt()) {
                ctx.forget_stack_value();
                return ExpressionResult::abrupt();
            }
            ec.add_instruction(I::ObjectSetPrototype);
            continue;
        }
        if (p.key.raw() == uint8_t(ast::PropertyNameTag::PrivateIdentifier)) unreachable_code();
        if (p.computed || !is_static_key(p)) {
            if (compile_expression_value(ctx, expression_of(p.key.raw(), p.key.node)).is_abrupt()) {
                ctx.forget_stack_value();
                return ExpressionResult::abrupt();
            }
            if (p.computed) ec.add_instruction(I::ToPropertyKey);
        } else {
            ec.store_property_key_constant(
                PropertyKey{property_key_from_str(ctx, static_key_text(p))});
        }
        if (p.kind != ast::PropertyKind::Init || p.method) {
            ctx.push_stack_value();
            ctx.forget_stack_value();
            std::optional<FunctionExpressionRecord> record = compile_method_function(ctx, p.value);
            if (!record) continue;
            record->naming = NamedEvaluationName::OnStackTop;
            record->source_start = p.span.start;  // from `get`, `set`, `async`, `*` or the key
            record->source_end = p.span.end;
            const Instruction op = p.kind == ast::PropertyKind::Get   ? I::ObjectDefineGetter
                                   : p.kind == ast::PropertyKind::Set ? I::ObjectDefineSetter
                                                                      : I::ObjectDefineMethod;
            ec.add_instruction_with_function(op, *record, 1);
            continue;
        }
        const bool names = is_anonymous_function_definition(p.value);
        ctx.push_stack_value();
        if (names) ctx.named_evaluation = NamedEvaluationName::OnStackTop;
        const ValueResult v = compile_expression_value(ctx, p.value);
        ctx.named_evaluation = NamedEvaluationName::None;
        ctx.forget_stack_value();
        if (v.is_abrupt()) {
            ctx.forget_stack_value();
            return ExpressionResult::abrupt();
        }
        ec.add_instruction(I::ObjectDefineProperty);
    }
    ctx.pop_stack_value_into_result();
    return computed();
}

// ---- tagged templates
// --------------------------------------------------------------------------------

ExpressionResult compile_tagged_template(CompileContext& ctx,
                                         const ast::TaggedTemplateExpression& t) {
    ExecutableContext& ec = ctx.ec;
    const ast::TemplateLiteral& q = t.quasi;
    const ExpressionResult tag = compile_expression(ctx, t.tag);
    if (tag.is_abrupt()) return tag;
    bool pushed_reference = false;
    if (!tag.is_value()) {
        if (!ctx.compile_get_value_keep_reference(tag)) return ExpressionResult::abrupt();
        if (is_register_reference(tag.form) && !q.expressions.empty()) {
            ec.add_instruction(I::PushReference);
            pushed_reference = true;
        }
    }
    ctx.push_stack_value();
    std::vector<Value> cooked;
    std::vector<Value> raw;
    for (const ast::TemplateElement& e : q.quasis) {
        cooked.push_back(e.has_cooked
                             ? ctx.create_string_literal(e.cooked.view(), e.lone_surrogates)
                             : Value::undefined());
        raw.push_back(ctx.string_constant(e.raw.view()));
    }
    const CompileServices& s = ec.services();
    if (!s.create_template_object) panic("the compiler has no template-object service");
    const Value object = s.create_template_object(s.data, ctx.agent(), cooked.data(), raw.data(),
                                                  uint32_t(cooked.size()));
    ec.add_instruction_with_constant(I::LoadConstant, object);
    ctx.record_stack_value();
    uint32_t pushed = 2;
    for (const ast::Expression sub : q.expressions) {
        if (compile_expression_value(ctx, sub).is_abrupt()) {
            forget(ctx, pushed);
            return ExpressionResult::abrupt();
        }
        ctx.push_stack_value();
        ++pushed;
    }
    if (pushed_reference) ec.add_instruction(I::PopReference);
    forget(ctx, pushed);
    ec.add_instruction_with_immediate(I::EvaluateCall, pushed - 1);
    return computed();
}

// ---- binding patterns ------------------------------------------------------------------------

bool pattern_has_expression(const ast::BindingPattern& p);

bool rest_has_expression(const ast::BindingRestElement* rest) {
    return rest && pattern_has_expression(rest->argument);
}

bool pattern_has_expression(const ast::BindingPattern& p) {
    switch (p.tag) {
        case ast::BindingTag::Identifier:
        case ast::BindingTag::Absent:
            return false;
        case ast::BindingTag::Assignment:
            return true;
        case ast::BindingTag::Object: {
            const auto& o = *p.as<ast::ObjectPattern>();
            for (const ast::BindingProperty& prop : o.properties)
                if (prop.computed || pattern_has_expression(prop.value)) return true;
            return rest_has_expression(o.rest);
        }
        case ast::BindingTag::Array: {
            const auto& a = *p.as<ast::ArrayPattern>();
            for (const ast::BindingPattern el : a.elements)
                if (pattern_has_expression(el)) return true;
            return rest_has_expression(a.rest);
        }
    }
    return true;
}

// The key of a non-computed pattern property as a constant, when the simple
// instructions can carry it.
std::optional<Value> simple_pattern_key(CompileContext& ctx, const ast::BindingProperty& prop) {
    if (prop.computed) return std::nullopt;
    const uint8_t tag = prop.key.raw();
    if (tag == uint8_t(ast::PropertyNameTag::StaticIdentifier))
        return property_key_from_str(ctx, prop.key.as<ast::IdentifierName>()->name.view());
    if (tag == uint8_t(ET::StringLiteral)) {
        const auto& lit = *prop.key.as<ast::StringLiteral>();
        if (lit.lone_surrogates) return std::nullopt;
        return property_key_from_str(ctx, lit.value.view());
    }
    if (tag == uint8_t(ET::NumericLiteral)) {
        const double d = prop.key.as<ast::NumericLiteral>()->value;
        if (d == std::floor(d) && std::fabs(d) <= 9007199254740991.0)
            return Value::integer(int64_t(d));
    }
    return std::nullopt;
}

// Whether every key of the pattern, at any depth, has a simple constant.
bool simple_keys(CompileContext& ctx, const ast::BindingPattern& p) {
    if (p.tag == ast::BindingTag::Object) {
        const auto& o = *p.as<ast::ObjectPattern>();
        for (const ast::BindingProperty& prop : o.properties)
            if (!simple_pattern_key(ctx, prop) || !simple_keys(ctx, prop.value)) return false;
        return !o.rest || simple_keys(ctx, o.rest->argument);
    }
    if (p.tag == ast::BindingTag::Array) {
        const auto& a = *p.as<ast::ArrayPattern>();
        for (const ast::BindingPattern el : a.elements)
            if (!simple_keys(ctx, el)) return false;
        return !a.rest || simple_keys(ctx, a.rest->argument);
    }
    return true;
}

std::optional<uint32_t> slot_of(const CompileContext& ctx, const ast::BindingIdentifier& id) {
    if (id.symbol_id == ast::kUnsetId) return std::nullopt;
    return ctx.stack_slot_of(id.symbol_id);
}

void emit_bind_to_slot(CompileContext& ctx, uint32_t slot, Value key) {
    ExecutableContext& ec = ctx.ec;
    ec.push_opcode(I::BindingPatternBindToIndex);
    ec.add_index(ec.limited(slot, limit_message::kImmediates));
    ec.add_index(ec.limited(ec.add_constant(key), limit_message::kConstants));
}

void emit_with_identifier_and_constant(CompileContext& ctx, Instruction op, std::string_view name,
                                       Value constant) {
    ExecutableContext& ec = ctx.ec;
    ec.add_instruction_with_identifier(op, ctx.key_of(ctx.string_constant(name)));
    ec.add_index(ec.limited(ec.add_constant(constant), limit_message::kConstants));
}

void compile_simple_pattern(CompileContext& ctx, const ast::BindingPattern& p);
void compile_simple_element(CompileContext& ctx, const ast::BindingPattern& el);

void compile_simple_rest(CompileContext& ctx, const ast::BindingRestElement* rest) {
    ExecutableContext& ec = ctx.ec;
    if (!rest) {
        ec.add_instruction(I::FinishBindingPattern);
        return;
    }
    const ast::BindingPattern& arg = rest->argument;
    if (arg.tag == ast::BindingTag::Identifier) {
        const auto& id = *arg.as<ast::BindingIdentifier>();
        if (auto slot = slot_of(ctx, id))
            ec.add_instruction_with_immediate(I::BindingPatternBindRestToIndex, *slot);
        else
            ec.add_instruction_with_identifier(I::BindingPatternBindRest,
                                               ctx.key_of(ctx.string_constant(id.name.view())));
        return;
    }
    ec.add_instruction(I::BindingPatternGetRestValue);
    compile_simple_pattern(ctx, arg);
}

// One simple object or array pattern with the dedicated instructions.
void compile_simple_pattern(CompileContext& ctx, const ast::BindingPattern& p) {
    ExecutableContext& ec = ctx.ec;
    const uint8_t f = ctx.pattern_mode;
    if (p.tag == ast::BindingTag::Object) {
        const auto& o = *p.as<ast::ObjectPattern>();
        ec.add_instruction_with_immediate(I::BeginSimpleObjectBindingPattern, f);
        for (const ast::BindingProperty& prop : o.properties) {
            const Value key = *simple_pattern_key(ctx, prop);
            const ast::BindingPattern& v = prop.value;
            if (v.tag == ast::BindingTag::Identifier) {
                const auto& id = *v.as<ast::BindingIdentifier>();
                if (auto slot = slot_of(ctx, id))
                    emit_bind_to_slot(ctx, *slot, key);
                else
                    emit_with_identifier_and_constant(ctx, I::BindingPatternBindNamed,
                                                      id.name.view(), key);
                continue;
            }
            ec.push_opcode(I::BindingPatternGetValueNamed);
            ec.add_index(ec.limited(ec.add_constant(key), limit_message::kConstants));
            compile_simple_pattern(ctx, v);
        }
        if (o.rest && o.rest->argument.tag != ast::BindingTag::Identifier) unreachable_code();
        compile_simple_rest(ctx, o.rest);
        return;
    }
    if (p.tag != ast::BindingTag::Array) unreachable_code();
    const auto& a = *p.as<ast::ArrayPattern>();
    ec.add_instruction_with_two_immediates(
        I::BeginSimpleArrayBindingPattern,
        ec.limited(uint32_t(a.elements.size()), limit_message::kImmediates), f);
    for (const ast::BindingPattern el : a.elements) compile_simple_element(ctx, el);
    compile_simple_rest(ctx, a.rest);
}

// One element of a simple array pattern (or one parameter).
void compile_simple_element(CompileContext& ctx, const ast::BindingPattern& el) {
    ExecutableContext& ec = ctx.ec;
    switch (el.tag) {
        case ast::BindingTag::Absent:
            ec.add_instruction(I::BindingPatternSkip);
            return;
        case ast::BindingTag::Identifier: {
            const auto& id = *el.as<ast::BindingIdentifier>();
            ctx.parameter_bound(id.symbol_id);
            if (auto slot = slot_of(ctx, id))
                emit_bind_to_slot(ctx, *slot, ctx.string_constant(id.name.view()));
            else
                ec.add_instruction_with_identifier(I::BindingPatternBind,
                                                   ctx.key_of(ctx.string_constant(id.name.view())));
            return;
        }
        case ast::BindingTag::Object:
        case ast::BindingTag::Array:
            ec.add_instruction(I::BindingPatternGetValue);
            compile_simple_pattern(ctx, el);
            return;
        case ast::BindingTag::Assignment:
            unreachable_code();
    }
}

bool bind_identifier(CompileContext& ctx, const ExpressionResult& r) {
    if (ctx.pattern_mode == 1) {
        ctx.compile_put_value(r, false);
        return false;
    }
    return ctx.store_to_binding(r);
}

bool bind_pattern_with_default(CompileContext& ctx, const ast::BindingPattern& target,
                               const ast::Expression& init) {
    ExecutableContext& ec = ctx.ec;
    std::optional<ExpressionResult> r;
    if (target.tag == ast::BindingTag::Identifier)
        r = resolve_declared_binding(ctx, *target.as<ast::BindingIdentifier>());
    const uint32_t skip = ec.jump_if_not_undefined_keep();
    bool pushed = false;
    if (r) {
        if (is_anonymous_function_definition(init)) {
            ec.add_instruction_with_constant(
                I::StoreConstant,
                ctx.string_constant(target.as<ast::BindingIdentifier>()->name.view()));
            ctx.named_evaluation = NamedEvaluationName::InResultRegister;
        }
        pushed = is_register_reference(r->form) && !is_literal_expression(bare(init));
        if (pushed) ec.add_instruction(I::PushReference);
    }
    const bool abrupt = compile_expression_value(ctx, init).is_abrupt();
    ctx.named_evaluation = NamedEvaluationName::None;
    if (!abrupt) {
        if (pushed) ec.add_instruction(I::PopReference);
        ec.add_instruction(I::Load);
    }
    ctx.patch_jump_to_here(skip);
    ec.push_opcode(I::Store);
    if (r) {
        ctx.parameter_bound(target.as<ast::BindingIdentifier>()->symbol_id);
        return bind_identifier(ctx, *r);
    }
    return bind_pattern(ctx, target);
}

// The rest of a name bound from a value in the result register, its name
// already resolved to `r` (and held when `held`): the default when the
// value is undefined, then the binding. Answers whether the code ends
// abruptly.
bool bind_resolved_name(CompileContext& ctx, const ast::BindingIdentifier& id,
                        const ast::Expression* init, const ExpressionResult& r, bool held) {
    ExecutableContext& ec = ctx.ec;
    if (init) {
        const uint32_t skip = ec.jump_if_not_undefined_keep();
        if (is_anonymous_function_definition(*init)) {
            ec.add_instruction_with_constant(I::StoreConstant, ctx.string_constant(id.name.view()));
            ctx.named_evaluation = NamedEvaluationName::InResultRegister;
        }
        const bool abrupt = compile_expression_value(ctx, *init).is_abrupt();
        ctx.named_evaluation = NamedEvaluationName::None;
        if (abrupt) return true;
        ec.add_instruction(I::Load);
        ctx.patch_jump_to_here(skip);
        ec.push_opcode(I::Store);
    }
    if (held) ec.add_instruction(I::PopReference);
    ctx.parameter_bound(id.symbol_id);
    return bind_identifier(ctx, r);
}

// `key: name` or `key: name = init` of an object pattern without a rest:
// the key is evaluated and converted, then the name resolved (a lookup that
// a `with` object sees), then the property read. Answers whether the code
// ends abruptly; the object stays on the stack.
bool bind_keyed_name(CompileContext& ctx, const ast::BindingProperty& prop,
                     const ast::BindingIdentifier& id, const ast::Expression* init) {
    ExecutableContext& ec = ctx.ec;
    const bool computed =
        prop.computed || prop.key.raw() != uint8_t(ast::PropertyNameTag::StaticIdentifier);
    if (computed) {
        if (prop.key.raw() == uint8_t(ast::PropertyNameTag::PrivateIdentifier)) unreachable_code();
        ec.add_instruction(I::StoreCopy);
        ctx.push_stack_value();
        if (compile_expression_value(ctx, expression_of(prop.key.raw(), prop.key.node))
                .is_abrupt()) {
            ctx.forget_stack_value();
            return true;
        }
        ec.add_instruction(I::ToPropertyKey);
        ctx.push_stack_value();
    }
    const ExpressionResult r = resolve_declared_binding(ctx, id);
    const bool held = is_register_reference(r.form);
    if (held) ec.add_instruction(I::PushReference);
    ExpressionResult ref;
    if (computed) {
        ctx.pop_stack_value_into_result();
        ctx.forget_stack_value();
        ec.add_instruction(I::EvaluatePropertyAccessWithExpressionKey);
        ref = keyed(Value::empty());
    } else {
        ec.add_instruction(I::StoreCopy);
        ref = ctx.compile_property_key(prop.key.as<ast::IdentifierName>()->name.view());
    }
    if (!ctx.compile_get_value(ref)) return true;
    return bind_resolved_name(ctx, id, init, r, held);
}

bool bind_object_pattern(CompileContext& ctx, const ast::ObjectPattern& o) {
    ExecutableContext& ec = ctx.ec;
    ec.add_instruction(I::ToObject);
    ctx.push_stack_value();
    const bool rest = o.rest != nullptr;
    for (const ast::BindingProperty& prop : o.properties) {
        if (!rest) {
            ast::BindingPattern value_pattern = prop.value;
            ast::Expression default_init;
            const ast::BindingPattern* value = &value_pattern;
            const ast::Expression* init = nullptr;
            if (value->tag == ast::BindingTag::Assignment) {
                const auto& a = *value->as<ast::AssignmentPattern>();
                if (a.left.tag == ast::BindingTag::Identifier) {
                    value_pattern = a.left;
                    default_init = a.right;
                    init = &default_init;
                }
            }
            if (value->tag == ast::BindingTag::Identifier) {
                if (bind_keyed_name(ctx, prop, *value->as<ast::BindingIdentifier>(), init)) {
                    ctx.forget_stack_value();
                    return true;
                }
                continue;
            }
        }
        ec.add_instruction(I::StoreCopy);
        ExpressionResult ref;
        if (!prop.computed && prop.key.raw() == uint8_t(ast::PropertyNameTag::StaticIdentifier)) {
            ref = ctx.compile_property_key(prop.key.as<ast::IdentifierName>()->name.view());
        } else {
            if (prop.key.raw() == uint8_t(ast::PropertyNameTag::PrivateIdentifier))
                unreachable_code();
            ctx.push_stack_value();
            const bool abrupt =
                compile_expression_value(ctx, expression_of(prop.key.raw(), prop.key.node))
                    .is_abrupt();
            ctx.forget_stack_value();
            if (abrupt) {
                ctx.forget_stack_value();
                return true;
            }
            ec.add_instruction(I::EvaluatePropertyAccessWithExpressionKey);
            ref = keyed(Value::empty());
        }
        if (!(rest ? ctx.compile_get_value_keep_reference(ref) : ctx.compile_get_value(ref))) {
            ctx.forget_stack_value();
            return true;
        }
        if (rest) ec.add_instruction(I::PushReference);
        if (bind_pattern(ctx, prop.value)) {
            ctx.forget_stack_value();
            return true;
        }
    }
    if (rest) {
        if (o.rest->argument.tag != ast::BindingTag::Identifier) unreachable_code();
        ctx.pop_stack_value_into_result();
        ec.add_instruction_with_immediate(
            I::CopyDataPropertiesIntoObject,
            ec.limited(uint32_t(o.properties.size()), limit_message::kImmediates));
        return bind_pattern(ctx, o.rest->argument);
    }
    ctx.pop_stack_value();
    return false;
}

// `name` or `name = init` as an element (or `...name` as the rest) of an
// array pattern whose names may resolve dynamically: the name is resolved
// (a lookup that a `with` object sees) before `step` takes the value from
// the iterator. Answers whether the code ends abruptly.
bool bind_array_name(CompileContext& ctx, const ast::BindingIdentifier& id,
                     const ast::Expression* init, Instruction step) {
    ExecutableContext& ec = ctx.ec;
    const ExpressionResult r = resolve_declared_binding(ctx, id);
    const bool held = is_register_reference(r.form);
    if (held) ec.add_instruction(I::PushReference);
    ec.add_instruction(step);
    return bind_resolved_name(ctx, id, init, r, held);
}

// The name of an element that is a name, with its default when it has one.
const ast::BindingIdentifier* element_name(const ast::BindingPattern& el,
                                           std::optional<ast::Expression>& init) {
    init.reset();
    if (el.tag == ast::BindingTag::Identifier) return el.as<ast::BindingIdentifier>();
    if (el.tag != ast::BindingTag::Assignment) return nullptr;
    const auto& a = *el.as<ast::AssignmentPattern>();
    if (a.left.tag != ast::BindingTag::Identifier) return nullptr;
    init = a.right;
    return a.left.as<ast::BindingIdentifier>();
}

bool bind_array_pattern(CompileContext& ctx, const ast::BindingPattern& p) {
    ExecutableContext& ec = ctx.ec;
    const auto& a = *p.as<ast::ArrayPattern>();
    const uint32_t handler = ctx.begin_iterator(false, FinaliserKind::ClosingIterator);
    bool abrupt = false;
    const bool empty = a.elements.empty() && !a.rest;
    const bool dynamic = ctx.var_names_may_resolve_dynamically();
    bool close = false;  // once the handler is removed
    if (empty) {
        close = true;
    } else if (!dynamic && !pattern_has_expression(p) && simple_keys(ctx, p)) {
        compile_simple_pattern(ctx, p);
    } else {
        for (const ast::BindingPattern el : a.elements) {
            std::optional<ast::Expression> init;
            const ast::BindingIdentifier* name = dynamic ? element_name(el, init) : nullptr;
            if (name) {
                abrupt = bind_array_name(ctx, *name, init ? &*init : nullptr,
                                         I::IteratorStepValueOrUndefined);
                if (abrupt) break;
                continue;
            }
            ec.add_instruction(I::IteratorStepValueOrUndefined);
            if (el.tag == ast::BindingTag::Absent) continue;
            if (bind_pattern(ctx, el)) {
                abrupt = true;
                break;
            }
        }
        if (!abrupt) {
            if (a.rest && dynamic && a.rest->argument.tag == ast::BindingTag::Identifier) {
                abrupt = bind_array_name(ctx, *a.rest->argument.as<ast::BindingIdentifier>(),
                                         nullptr, I::IteratorRestIntoArray);
            } else if (a.rest) {
                ec.add_instruction(I::IteratorRestIntoArray);
                abrupt = bind_pattern(ctx, a.rest->argument);
            } else {
                close = true;
            }
        }
    }
    ctx.pop_finaliser(FinaliserKind::ClosingIterator);
    if (!ec.unreachable_) {
        ec.add_instruction(I::PopExceptionJumpTarget);
        if (close)
            ctx.close_and_pop_iterator();
        else
            ec.add_instruction(I::IteratorPop);
    }
    const uint32_t over = ctx.emit_jump();
    ctx.patch_jump_to_here(handler);
    if (!empty) ec.add_instruction(I::IteratorCloseWithError);
    ec.add_instruction(I::IteratorPop);
    ec.add_instruction(I::Throw);
    ctx.patch_jump_to_here(over);
    return abrupt;
}

}  // namespace

void collect_bound_names(const ast::BindingPattern& p,
                         std::vector<const ast::BindingIdentifier*>& out) {
    switch (p.tag) {
        case ast::BindingTag::Identifier:
            out.push_back(p.as<ast::BindingIdentifier>());
            return;
        case ast::BindingTag::Absent:
            return;
        case ast::BindingTag::Assignment:
            collect_bound_names(p.as<ast::AssignmentPattern>()->left, out);
            return;
        case ast::BindingTag::Object: {
            const auto& o = *p.as<ast::ObjectPattern>();
            for (const ast::BindingProperty& prop : o.properties)
                collect_bound_names(prop.value, out);
            if (o.rest) collect_bound_names(o.rest->argument, out);
            return;
        }
        case ast::BindingTag::Array: {
            const auto& a = *p.as<ast::ArrayPattern>();
            for (const ast::BindingPattern el : a.elements) collect_bound_names(el, out);
            if (a.rest) collect_bound_names(a.rest->argument, out);
            return;
        }
    }
}

bool binding_pattern_has_expression(const ast::BindingPattern& pattern) {
    return pattern_has_expression(pattern);
}

bool binding_pattern_has_simple_keys(CompileContext& ctx, const ast::BindingPattern& pattern) {
    return simple_keys(ctx, pattern);
}

void bind_simple_element(CompileContext& ctx, const ast::BindingPattern& element) {
    compile_simple_element(ctx, element);
}

void bind_simple_rest(CompileContext& ctx, const ast::BindingRestElement* rest) {
    compile_simple_rest(ctx, rest);
}

bool bind_pattern_with_initializer(CompileContext& ctx, const ast::BindingPattern& target,
                                   const ast::Expression& init) {
    return bind_pattern_with_default(ctx, target, init);
}

bool bind_pattern(CompileContext& ctx, const ast::BindingPattern& pattern) {
    switch (pattern.tag) {
        case ast::BindingTag::Identifier:
            ctx.parameter_bound(pattern.as<ast::BindingIdentifier>()->symbol_id);
            return bind_identifier(
                ctx, resolve_declared_binding(ctx, *pattern.as<ast::BindingIdentifier>()));
        case ast::BindingTag::Object:
            if (!ctx.var_names_may_resolve_dynamically() && !pattern_has_expression(pattern) &&
                simple_keys(ctx, pattern)) {
                compile_simple_pattern(ctx, pattern);
                return false;
            }
            return bind_object_pattern(ctx, *pattern.as<ast::ObjectPattern>());
        case ast::BindingTag::Array:
            return bind_array_pattern(ctx, pattern);
        case ast::BindingTag::Assignment: {
            const auto& a = *pattern.as<ast::AssignmentPattern>();
            return bind_pattern_with_default(ctx, a.left, a.right);
        }
        case ast::BindingTag::Absent:
            unreachable_code();
    }
    unreachable_code();
}

namespace {

using FK = FinaliserKind;

// A resumption with next(v) continues after the yield instruction with v in
// the result register; one with return(v) skips the Jump placed right after
// it; one with throw(e) throws e at the yield.
ExpressionResult compile_plain_yield(CompileContext& ctx, const ast::YieldExpression& y) {
    ExecutableContext& ec = ctx.ec;
    if (y.argument.tag == ET::Absent) {
        ec.add_instruction_with_constant(I::StoreConstant, Value::undefined());
    } else if (compile_expression_value(ctx, y.argument).is_abrupt()) {
        return ExpressionResult::abrupt();
    }
    if (ctx.async_generator) {
        ec.add_instruction(I::Await);
        ec.add_instruction(I::Yield);
    } else {
        ec.add_instruction(I::YieldValue);
    }
    const uint32_t resumed = ctx.emit_jump();
    ec.mark_jump_target();
    ctx.compile_return(true);
    ctx.patch_jump_to_here(resumed);
    return ExpressionResult::of_value(ValueResult::computed());
}

void jump_back(CompileContext& ctx, uint32_t target) {
    ctx.ec.write_target(ctx.emit_jump(), target);
}

// yield*: the inner iterator is driven with next, throw and return in turn
// with the resumptions of this generator, until it is done.
ExpressionResult compile_delegating_yield(CompileContext& ctx, const ast::YieldExpression& y) {
    ExecutableContext& ec = ctx.ec;
    if (y.argument.tag == ET::Absent) panic("Unhandled SyntaxError: yield * requires an argument");
    if (compile_expression_value(ctx, y.argument).is_abrupt()) return ExpressionResult::abrupt();
    const bool async = ctx.async_generator;
    const uint32_t outer = ctx.begin_iterator(async);
    ec.add_instruction_with_constant(I::StoreConstant, Value::undefined());
    const uint32_t to_next = ctx.emit_jump();
    // A next resumption removes the exception target of the yield.
    const uint32_t loop = ec.mark_jump_target();
    ec.add_instruction(I::PopExceptionJumpTarget);
    ctx.patch_jump_to_here(to_next);
    ec.add_instruction(I::IteratorCallNextMethod);
    const uint32_t after_next = ec.mark_jump_target();
    if (async) ec.add_instruction(I::Await);
    const uint32_t done = ec.add_jump_instruction(I::IteratorComplete);
    const uint32_t yield_again = ec.mark_jump_target();
    if (async) ec.add_instruction(I::IteratorValue);
    const uint32_t thrown = ctx.enter_try_block();
    ec.add_instruction(I::Yield);
    jump_back(ctx, loop);
    ctx.pop_finaliser(FK::ExceptionTarget);
    // A return resumption: the yield's exception target is removed here too,
    // so that yielding again does not leave a stale one behind.
    ec.mark_jump_target();
    ec.add_instruction(I::PopExceptionJumpTarget);
    const uint32_t no_return = ec.add_jump_instruction(I::IteratorReturn);
    if (async) ec.add_instruction(I::Await);
    const uint32_t returned_done = ec.add_jump_instruction(I::IteratorComplete);
    jump_back(ctx, yield_again);
    ctx.patch_jumps_to_here(JumpList{no_return, returned_done});
    ctx.compile_return(true);
    // A throw resumption.
    ctx.patch_jump_to_here(thrown);
    const uint32_t no_throw = ec.add_jump_instruction(I::IteratorThrow);
    jump_back(ctx, after_next);
    ctx.patch_jump_to_here(no_throw);
    if (async) {
        ec.add_instruction(I::AsyncIteratorClose);
        ec.add_instruction_with_identifier(
            I::VerifyIsObject,
            ctx.key_of(ctx.string_constant("iterator.return() returned a non-object value")));
        ec.push_opcode(I::Store);
    } else {
        ec.add_instruction(I::IteratorClose);
    }
    ctx.pop_finaliser(FK::Iterator);
    ctx.emit_finaliser_exit(FK::Iterator, true);
    ctx.emit_throw_error("iterator does not have a throw method", ExceptionType::TypeError);
    // An error of the inner iterator leaves the iterator stack clean.
    ctx.patch_jump_to_here(outer);
    ec.add_instruction(I::IteratorPop);
    ec.add_instruction(I::Throw);
    ctx.patch_jump_to_here(done);
    ctx.end_iterator();
    return ExpressionResult::of_value(ValueResult::computed());
}

ExpressionResult compile_yield_expression(CompileContext& ctx, const ast::YieldExpression& y) {
    return y.delegate ? compile_delegating_yield(ctx, y) : compile_plain_yield(ctx, y);
}

}  // namespace

ExpressionResult compile_expression_form(CompileContext& ctx, const ast::Expression& e,
                                         bool result_needed) {
    switch (e.tag) {
        case ET::BinaryExpression:
            return compile_binary(ctx, *e.as<ast::BinaryExpression>());
        case ET::LogicalExpression:
            return compile_logical(ctx, *e.as<ast::LogicalExpression>());
        case ET::ConditionalExpression:
            return compile_conditional(ctx, *e.as<ast::ConditionalExpression>());
        case ET::UnaryExpression:
            return compile_unary(ctx, *e.as<ast::UnaryExpression>());
        case ET::UpdateExpression:
            return compile_update(ctx, *e.as<ast::UpdateExpression>(), result_needed);
        case ET::AssignmentExpression:
            return compile_assignment(ctx, *e.as<ast::AssignmentExpression>(), result_needed);
        case ET::StaticMemberExpression:
        case ET::ComputedMemberExpression:
        case ET::PrivateFieldExpression:
            return compile_member(ctx, e);
        case ET::CallExpression:
            return compile_call(ctx, *e.as<ast::CallExpression>());
        case ET::NewExpression:
            return compile_new(ctx, *e.as<ast::NewExpression>());
        case ET::ImportExpression:
            return compile_import(ctx, *e.as<ast::ImportExpression>());
        case ET::ChainExpression:
            return compile_chain(ctx, *e.as<ast::ChainExpression>());
        case ET::ArrayExpression:
            return compile_array(ctx, *e.as<ast::ArrayExpression>());
        case ET::ObjectExpression:
            return compile_object(ctx, *e.as<ast::ObjectExpression>());
        case ET::TaggedTemplateExpression:
            return compile_tagged_template(ctx, *e.as<ast::TaggedTemplateExpression>());
        case ET::PrivateInExpression:
            return compile_private_in(ctx, *e.as<ast::PrivateInExpression>());
        case ET::YieldExpression:
            return compile_yield_expression(ctx, *e.as<ast::YieldExpression>());
        default:
            ctx.record_unsupported("this expression is not supported by the compiler yet");
            return computed();
    }
}

}  // namespace korva::bytecode
