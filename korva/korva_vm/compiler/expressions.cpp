// Expression dispatch, literals, identifier references and the reference
// forms they produce; condition jumps and the join of value hints.
#include <algorithm>
#include <cmath>
#include <limits>

#include "korva/big_integer/big_integer.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/compiler/classes.h"
#include "korva/korva_vm/compiler/compile_context.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/value/number.h"

namespace korva::bytecode {

using I = Instruction;
using ET = js_ast::ExpressionTag;
namespace ast = js_ast;
namespace sem = js_semantic;

namespace {

[[noreturn]] void unreachable_code() {
    panic("internal error: entered unreachable code");
}

ExpressionResult value(ValueResult v) {
    return ExpressionResult::of_value(v);
}

// Emits the constant and also hands it back as a known hint, so callers such as join_value_hints
// and the await case can keep reasoning about the value. The hint does not replace the
// instruction: the value still reaches the result through StoreConstant.
ValueResult store_known(CompileContext& ctx, Value v) {
    ctx.ec.add_instruction_with_constant(I::StoreConstant, v);
    return ValueResult::of(v);
}

// Loops because parentheses nest: ((x)) needs two steps. Use it only where the parentheses carry
// no meaning for the caller's question; the tag of the returned expression is never
// ParenthesizedExpression.
ast::Expression skip_parentheses(ast::Expression e) {
    while (e.tag == ET::ParenthesizedExpression)
        e = e.as<ast::ParenthesizedExpression>()->expression;
    return e;
}

// Turns the raw source text into a constant. 0xF_Fn loses its n, then the 0x, then the separator,
// leaving FF; the loop gives 15, then 15 * 16 + 15 = 255, which is stored inline as a small value.
// The suffix has to go before the digits are read, since n would otherwise be taken for one.
ValueResult compile_bigint_literal(CompileContext& ctx, const ast::BigIntLiteral& literal) {
    std::string_view raw = literal.raw.view();
    if (raw.empty()) panic("BigInt literal should have raw text");
    if (raw.back() == 'n') raw.remove_suffix(1);
    uint32_t radix = 10;
    switch (literal.base) {
        case ast::BigintBase::Binary:
            radix = 2;
            break;
        case ast::BigintBase::Octal:
            radix = 8;
            break;
        case ast::BigintBase::Hex:
            radix = 16;
            break;
        case ast::BigintBase::Decimal:
            break;
    }
    // Binary, octal and hex literals carry a two-character prefix (0b, 0o, 0x); decimal ones carry
    // none.
    if (radix != 10) raw.remove_prefix(2);
    std::string digits;
    digits.reserve(raw.size());
    for (char c : raw)
        if (c != '_') digits.push_back(c);
    uint64_t small = 0;
    bool fits = !digits.empty();
    for (char c : digits) {
        // Setting bit 0x20 lowers an ASCII letter, so F and f both give 15. Characters up to '9'
        // take the first branch, which relies on the separators having been dropped already.
        const uint32_t d = c <= '9' ? uint32_t(c - '0') : uint32_t((c | 0x20) - 'a' + 10);
        // Tests before multiplying, because unsigned arithmetic would wrap silently: small * radix
        // + d fits exactly when small is at most (max - d) / radix. On failure the partial sum is
        // abandoned and the digit string is parsed again at full width.
        if (small > (std::numeric_limits<uint64_t>::max() - d) / radix) {
            fits = false;
            break;
        }
        small = small * radix + d;
    }
    Value v;
    // Values below 2^55 stay inline; the rest become heap BigInts, including those between 2^55
    // and 2^64 that did fit in the accumulator. The magnitude is always taken as positive, as a
    // leading minus is a separate unary operator in the grammar.
    if (fits && small < (uint64_t(1) << 55)) {
        v = Value::small_bigint(int64_t(small));
    } else {
        auto magnitude = big_integer::from_str_radix(digits, radix);
        if (!magnitude) panic("a BigInt literal with digits the lexer did not check");
        v = BigInt::from_bigint(ctx.agent(), big_integer::BigInteger(big_integer::Sign::Positive,
                                                                     std::move(*magnitude)));
    }
    return store_known(ctx, v);
}

// The object is built once at compile time and kept as a constant, then InstantiateRegExpLiteral
// runs on it at each evaluation. The result is reported as computed, not as the known constant,
// because ECMAScript gives every evaluation of a RegExp literal an object of its own.
ValueResult compile_regexp_literal(CompileContext& ctx, const ast::RegExpLiteral& literal) {
    const Value pattern = String::from_str(ctx.agent(), literal.pattern.view());
    const Value object = create_regexp_literal_object(ctx, pattern, literal.flags.bits);
    ctx.ec.add_instruction_with_constant(I::StoreConstant, object);
    ctx.ec.add_instruction(I::InstantiateRegExpLiteral);
    return ValueResult::computed();
}

// Pushes all parts in source order and joins them with one instruction. For `a${x}b` the stack
// receives "a", x as a string, then "b", so pushed is 3 and ConcatStrings gets 3. The counter must
// match the stack records exactly, on the abrupt path too.
ValueResult compile_template_literal(CompileContext& ctx, const ast::TemplateLiteral& literal) {
    auto part = [&](const ast::TemplateElement& q) {
        if (!q.has_cooked) panic("an untagged template literal has no invalid escapes");
        return ctx.create_string_literal(q.cooked.view(), q.lone_surrogates);
    };
    // Without substitutions there is nothing to join, so the template is a plain string constant
    // with a known hint.
    if (literal.quasis.size() == 1) return store_known(ctx, part(literal.quasis[0]));
    uint32_t pushed = 0;
    // Drops one stack record per part pushed so far. It serves both exits: after ConcatStrings has
    // been emitted, and when a substitution turns out abrupt halfway, so that code compiled later
    // does not count slots that belong to this template.
    auto unwind = [&] {
        for (; pushed > 0; --pushed) ctx.forget_stack_value();
    };
    for (uint32_t i = 0; i < literal.quasis.size(); ++i) {
        ctx.ec.add_instruction_with_constant(I::LoadConstant, part(literal.quasis[i]));
        ctx.record_stack_value();
        ++pushed;
        // There is one more text part than there are substitutions, so the last text has no
        // expression after it.
        if (i >= literal.expressions.size()) continue;
        const ast::Expression sub = literal.expressions[i];
        const ExpressionResult r = compile_expression(ctx, sub);
        if (r.is_abrupt() || !ctx.compile_get_value(r)) {
            unwind();
            return ValueResult::abrupt();
        }
        // A string or template literal already yields a string, so the conversion is left out for
        // it. Parentheses are looked through, which lets `${("a")}` skip it as well.
        const ast::Expression bare = skip_parentheses(sub);
        if (bare.tag != ET::StringLiteral && bare.tag != ET::TemplateLiteral)
            ctx.ec.add_instruction(I::ToStringSubstitution);
        ctx.push_stack_value();
        ++pushed;
    }
    ctx.ec.add_instruction_with_immediate(I::ConcatStrings, pushed);
    unwind();
    return ValueResult::computed();
}

ValueResult compile_meta_property(CompileContext& ctx, const ast::MetaProperty& meta) {
    const std::string_view m = meta.meta.name.view();
    const std::string_view p = meta.property.name.view();
    if (m == "import" && p == "meta") {
        ctx.ec.add_instruction(I::ImportMeta);
    } else if (m == "new" && p == "target") {
        ctx.ec.add_instruction(I::GetNewTarget);
    } else {
        unreachable_code();
    }
    return ValueResult::computed();
}

// Takes the pending evaluation name for this function and hides it while the function is compiled;
// otherwise a nested anonymous function could pick up the outer name. It is cleared once more
// afterwards, so the name is used up here and does not leak to the next expression.
ValueResult compile_function_expression(CompileContext& ctx, const ast::Expression& e) {
    const NamedEvaluationName saved = ctx.named_evaluation;
    ctx.named_evaluation = NamedEvaluationName::None;
    if (e.tag == ET::FunctionExpression && !e.as<ast::Function>()->body)
        panic("ECMAScriptFunction cannot refer to a TypeScript function declaration");
    std::optional<FunctionExpressionRecord> record =
        ctx.function_compiler.compile(ctx.function_compiler.data, ctx, e);
    ctx.named_evaluation = NamedEvaluationName::None;
    // Without a record no instruction is emitted, yet the result still counts as computed, so
    // compilation of the surrounding expression goes on.
    if (!record) return ValueResult::computed();
    record->naming = saved;
    if (e.tag == ET::ArrowFunctionExpression) {
        ctx.ec.add_instruction_with_arrow_function(*record);
    } else {
        const ast::Function& f = *e.as<ast::Function>();
        // Only a function with its own identifier gets an explicit name. Otherwise the naming
        // saved above is what the record carries.
        if (f.has_id) record->name = ctx.string_constant(f.id.name.view());
        ctx.ec.add_instruction_with_function_expression(I::InstantiateOrdinaryFunctionExpression,
                                                        *record);
    }
    return ValueResult::computed();
}

// ---- identifier references ---------------------------------------------------------

// Binding classes of an identifier use.
enum class BindingClass : uint8_t {
    StackSlot,
    Uninitialized,
    Resolve,
    Site,
    CachedLookup,
    GlobalSite
};

// Maps a binding class to a reference and emits whatever that class needs up front. The meaning of
// flag depends on the class: for StackSlot it says whether assignment is allowed, for GlobalSite
// that the binding is not a var or function; the other classes ignore it.
ExpressionResult emit_binding_access(CompileContext& ctx, BindingClass cls, std::string_view name,
                                     bool flag, uint32_t slot, uint16_t kept_flag = 0,
                                     uint16_t kept_key = 0) {
    ExpressionResult r;
    const Value key = ctx.string_constant(name);
    r.name = key;
    switch (cls) {
        case BindingClass::StackSlot:
            r.form = ResultForm::StackSlot;
            r.flag = flag;
            r.slot = slot;
            return r;
        case BindingClass::Uninitialized:
            r.form = ResultForm::UninitializedBinding;
            r.text = name;
            return r;
        case BindingClass::Resolve:
            ctx.ec.add_instruction_with_identifier(I::ResolveBinding, ctx.key_of(key));
            r.form = ResultForm::ResolvedReference;
            return r;
        case BindingClass::Site:
            // Sites can run out. The access then falls back to a lookup by name, which needs no
            // site, and the kept slot data is dropped with it. GlobalSite falls back in the same
            // way to CachedLookup.
            if (auto site = ctx.ec.allocate_site()) {
                r.form = ResultForm::BindingSite;
                r.site = *site;
                r.kept_flag = kept_flag;
                r.kept_key = kept_key;
                return r;
            }
            return emit_binding_access(ctx, BindingClass::Resolve, name, flag, slot);
        case BindingClass::CachedLookup:
            ctx.ec.add_instruction_with_identifier_and_cache(I::ResolveBindingWithCache,
                                                             ctx.key_of(key));
            r.form = ResultForm::NamedReference;
            return r;
        case BindingClass::GlobalSite:
            if (auto site = ctx.ec.allocate_site()) {
                r.form = ResultForm::GlobalSite;
                r.flag = flag;
                r.site = *site;
                return r;
            }
            return emit_binding_access(ctx, BindingClass::CachedLookup, name, flag, slot);
    }
    unreachable_code();
}

// The block-scoped bit wins: a symbol that has both the function and the block-scoped bit is not
// var-like.
bool is_var_or_function(uint32_t flags) {
    return (flags & (sem::symbol_flags::FunctionScopedVariable | sem::symbol_flags::Function)) !=
               0 &&
           !(flags & sem::symbol_flags::BlockScopedVariable);
}

bool is_top_level_scope(const sem::Scoping& s, sem::ScopeId scope) {
    return (s.scope_flags(scope) & sem::scope_flags::Top) != 0;
}

// Chooses the cheapest access that is still correct, so the order of the tests matters: special
// arguments first, then names without a symbol, stack slots, and last the scope-based choices. The
// result is a reference; reading it is left to compile_get_value.
ExpressionResult compile_identifier_reference(CompileContext& ctx,
                                              const ast::IdentifierReference& id) {
    const std::string_view name = id.name.view();
    // Compares node addresses, so this matches one particular use of the name and not other
    // identifiers spelled alike. It works only while callers pass the node itself and not a copy.
    if (&id == ctx.forwarding_argument) {
        // The call's selector is filled in once the call is emitted.
        ctx.ec.add_instruction_with_two_immediates(I::ArgumentsOfForwardingCall,
                                                   ctx.forwarding_slot->slot, 0);
        return value(ValueResult::computed());
    }
    // No semantic reference was recorded for this node, so there is no symbol to reason about and
    // the name is looked up at run time.
    if (id.reference_id == ast::kUnsetId)
        return emit_binding_access(ctx, BindingClass::CachedLookup, name, false, 0);
    const sem::Scoping& s = ctx.scoping();
    const sem::ReferenceRecord& ref = s.reference(id.reference_id);
    // When no slot exists for the arguments object, the name is handled like any other below.
    if (name == "arguments")
        if (auto slot = ctx.arguments_object_slot(ref.symbol))
            return emit_binding_access(ctx, BindingClass::StackSlot, name, true, *slot);
    // The name is declared nowhere in the analysed scopes, so it can only be found at run time,
    // for instance as a global.
    if (ref.symbol == sem::kNoId) {
        if (ctx.global_sites_permitted && ctx.global_site_reachable(ref.scope))
            return emit_binding_access(ctx, BindingClass::GlobalSite, name, false, 0);
        return emit_binding_access(ctx, BindingClass::CachedLookup, name, false, 0);
    }
    const uint32_t flags = s.symbol_flags(ref.symbol);
    if (ctx.is_unbound_slot(ref.symbol))
        return emit_binding_access(ctx, BindingClass::Uninitialized, name, false, 0);
    if (auto slot = ctx.stack_slot_of(ref.symbol)) {
        // A let, const or class used ahead of its declaration is in its dead zone. In { x; let x =
        // 1; } the use starts at offset 2, before the declaration, so the reference becomes an
        // uninitialized one. A var takes no part in this, since it is undefined from the start.
        const bool lexical =
            (flags & (sem::symbol_flags::BlockScopedVariable | sem::symbol_flags::Class)) != 0;
        if (lexical && id.span.start < s.symbol_span(ref.symbol).start)
            return emit_binding_access(ctx, BindingClass::Uninitialized, name, false, 0);
        // A const slot can be read but is marked as not assignable in the reference.
        const bool assignable = !(flags & sem::symbol_flags::ConstVariable);
        return emit_binding_access(ctx, BindingClass::StackSlot, name, assignable, *slot);
    }
    const sem::ScopeId declaring = s.symbol_scope(ref.symbol);
    // The name of a sloppy block function means its block's binding inside
    // the block and the var outside: found by name from where it is used.
    if (ctx.is_hoisted_block_function(ref.symbol))
        return emit_binding_access(ctx,
                                   ctx.binding_site_reachable(ref.scope, declaring)
                                       ? BindingClass::Site
                                       : BindingClass::Resolve,
                                   name, false, 0);
    if (!is_top_level_scope(s, declaring)) {
        if (ctx.scope_reachable_statically(ref.scope, declaring)) {
            const auto kept = ctx.stack_slot_of(ref.symbol, StackBindingKind::KeptCapture);
            // The slot number travels in a 16-bit field: 65535 still fits, while 65536 would be
            // cut to 0 and name the wrong slot. Larger slots use a plain site without the kept
            // data.
            if (kept && *kept < 0x10000)
                return emit_binding_access(ctx, BindingClass::Site, name, false, 0, 1,
                                           uint16_t(*kept));
            return emit_binding_access(ctx, BindingClass::Site, name, false, 0);
        }
        if (ctx.binding_site_reachable(ref.scope, declaring))
            return emit_binding_access(ctx, BindingClass::Site, name, false, 0);
        return emit_binding_access(ctx, BindingClass::Resolve, name, false, 0);
    }
    // From here on the symbol belongs to the top-level scope. There var and function bindings
    // differ from let, const and class, and var_like picks the lookup that suits each.
    const bool var_like = is_var_or_function(flags);
    if (ctx.global_sites_permitted && ctx.global_site_reachable(ref.scope))
        return emit_binding_access(ctx, BindingClass::GlobalSite, name, !var_like, 0);
    if (!ctx.scope_reachable_statically(ref.scope, declaring))
        return emit_binding_access(
            ctx, var_like ? BindingClass::CachedLookup : BindingClass::Resolve, name, false, 0);
    return emit_binding_access(ctx, var_like ? BindingClass::CachedLookup : BindingClass::Site,
                               name, false, 0);
}

}  // namespace

// ---- dispatch ---------------------------------------------------------------------------

ExpressionResult compile_expression(CompileContext& ctx, const ast::Expression& e) {
    switch (e.tag) {
        case ET::BooleanLiteral:
            return value(store_known(ctx, Value::boolean(e.as<ast::BooleanLiteral>()->value)));
        case ET::NullLiteral:
            return value(store_known(ctx, Value::null()));
        case ET::NumericLiteral:
            return value(store_known(
                ctx, Number::from_f64(ctx.agent(), e.as<ast::NumericLiteral>()->value)));
        case ET::BigIntLiteral:
            return value(compile_bigint_literal(ctx, *e.as<ast::BigIntLiteral>()));
        case ET::RegExpLiteral:
            return value(compile_regexp_literal(ctx, *e.as<ast::RegExpLiteral>()));
        case ET::StringLiteral: {
            const ast::StringLiteral& s = *e.as<ast::StringLiteral>();
            return value(
                store_known(ctx, ctx.create_string_literal(s.value.view(), s.lone_surrogates)));
        }
        case ET::TemplateLiteral:
            return value(compile_template_literal(ctx, *e.as<ast::TemplateLiteral>()));
        case ET::IdentifierReference:
            return compile_identifier_reference(ctx, *e.as<ast::IdentifierReference>());
        case ET::MetaProperty:
            return value(compile_meta_property(ctx, *e.as<ast::MetaProperty>()));
        case ET::Super:
            return value(ValueResult::computed());
        case ET::ArrowFunctionExpression:
        case ET::FunctionExpression:
            return value(compile_function_expression(ctx, e));
        case ET::AwaitExpression: {
            const ExpressionResult operand =
                compile_expression(ctx, e.as<ast::AwaitExpression>()->argument);
            if (operand.is_abrupt() || !ctx.compile_get_value(operand))
                return ExpressionResult::abrupt();
            ctx.ec.add_instruction(I::Await);
            // Awaiting a primitive gives the same primitive back, so await 1 is still known to be
            // 1 although the Await instruction has been emitted.
            if (operand.is_value() && operand.value.is_known()) return value(operand.value);
            return value(ValueResult::computed());
        }
        case ET::ParenthesizedExpression:
            // Passes the inner result through unchanged, references included, so (o.m)() still
            // calls with o as its this.
            return compile_expression(ctx, e.as<ast::ParenthesizedExpression>()->expression);
        case ET::ClassExpression:
            // compile_class returns true for an abrupt end, the opposite sense of
            // compile_get_value.
            return compile_class(ctx, *e.as<ast::Class>()) ? ExpressionResult::abrupt()
                                                           : value(ValueResult::computed());
        case ET::ThisExpression:
            ctx.ec.add_instruction(I::ResolveThisBinding);
            return value(ValueResult::computed());
        case ET::SequenceExpression: {
            const auto& items = e.as<ast::SequenceExpression>()->expressions;
            for (uint32_t i = 0; i + 1 < items.size(); ++i) {
                // A literal before a comma has no effect and its value is discarded, so no code is
                // emitted for it.
                if (is_literal_expression(skip_parentheses(items[i]))) continue;
                if (compile_expression_for_effect(ctx, items[i])) return ExpressionResult::abrupt();
            }
            // The comma operator answers a value, never a reference: a call
            // of (0, o.m)() gets undefined as its this.
            const ValueResult last = compile_expression_value(ctx, items[items.size() - 1]);
            return last.is_abrupt() ? ExpressionResult::abrupt() : value(last);
        }
        case ET::JSXElement:
        case ET::JSXFragment:
        case ET::TSAsExpression:
        case ET::TSSatisfiesExpression:
        case ET::TSTypeAssertion:
        case ET::TSNonNullExpression:
        case ET::TSInstantiationExpression:
            unreachable_code();
        case ET::V8IntrinsicExpression:
            // Recorded as unsupported instead of panicking; the placeholder result lets the rest
            // of the source be compiled.
            ctx.record_unsupported("V8 intrinsic expressions are not supported");
            return value(ValueResult::computed());
        case ET::Absent:
            unreachable_code();
        default:
            return compile_expression_form(ctx, e);
    }
}

// Keeps the known hint when the expression is already a value. A reference is read first, and the
// value it yields is only known at run time.
ValueResult compile_expression_value(CompileContext& ctx, const ast::Expression& e) {
    const ExpressionResult r = compile_expression(ctx, e);
    if (r.is_abrupt()) return ValueResult::abrupt();
    if (r.is_value()) return r.value;
    return ctx.compile_get_value(r) ? ValueResult::computed() : ValueResult::abrupt();
}

// Compiles an expression whose value is discarded. Returns true when it ends abruptly, and in a
// sequence the items after that point are not compiled.
bool compile_expression_for_effect(CompileContext& ctx, const ast::Expression& e) {
    const ast::Expression bare = skip_parentheses(e);
    if (bare.tag == ET::SequenceExpression) {
        for (const ast::Expression item : bare.as<ast::SequenceExpression>()->expressions) {
            const ast::Expression inner = skip_parentheses(item);
            // RegExp literals are not in this list, unlike in is_literal_expression, so they are
            // compiled here.
            const bool literal = inner.tag == ET::BooleanLiteral || inner.tag == ET::NullLiteral ||
                                 inner.tag == ET::NumericLiteral ||
                                 inner.tag == ET::StringLiteral || inner.tag == ET::BigIntLiteral;
            if (literal) continue;
            if (compile_expression_for_effect(ctx, inner)) return true;
        }
        return false;
    }
    // These two go straight to their own compiler, so no reference or value is loaded afterwards
    // for a result that is not read.
    if (bare.tag == ET::AssignmentExpression || bare.tag == ET::UpdateExpression)
        return compile_expression_form(ctx, bare, false).is_abrupt();
    // A bare name or property is still read, because the read itself can throw or run a getter.
    return compile_expression_value(ctx, bare).is_abrupt();
}

// ---- condition jumps -------------------------------------------------------------------------

std::optional<JumpList> compile_condition_jumps(CompileContext& ctx, const ast::Expression& test,
                                                bool when_true) {
    ast::Expression e = skip_parentheses(test);
    // Each ! swaps the wanted outcome instead of emitting a negation: !a with when_true set
    // becomes a jump when a is false, and !!a returns to the start.
    while (e.tag == ET::UnaryExpression &&
           e.as<ast::UnaryExpression>()->op == ast::UnaryOperator::LogicalNot) {
        e = skip_parentheses(e.as<ast::UnaryExpression>()->argument);
        when_true = !when_true;
    }
    if (e.tag == ET::LogicalExpression) {
        const ast::LogicalExpression& l = *e.as<ast::LogicalExpression>();
        if (l.op != ast::LogicalOperator::Coalesce) {
            const bool is_or = l.op == ast::LogicalOperator::Or;
            // Either operand alone can decide here: a || b jumping when true, or a && b jumping
            // when false. Both operands therefore jump to the same target and their lists are
            // merged.
            if (when_true == is_or) {
                std::optional<JumpList> left = compile_condition_jumps(ctx, l.left, when_true);
                if (!left) return std::nullopt;
                std::optional<JumpList> right = compile_condition_jumps(ctx, l.right, when_true);
                // If the right side is abrupt, the jumps of the left side are still live and must
                // be returned.
                if (right) left->insert(left->end(), right->begin(), right->end());
                return left;
            }
            // Here both operands must agree. For a && b jumping when true, a false a has to pass
            // over b, so the left side is compiled with the opposite outcome and its jumps land
            // just behind the right side, on the fall-through path.
            std::optional<JumpList> skip = compile_condition_jumps(ctx, l.left, !when_true);
            if (!skip) return std::nullopt;
            std::optional<JumpList> right = compile_condition_jumps(ctx, l.right, when_true);
            // Has to follow the code of the right operand, since it patches to the current
            // position. It is done even when the right side is abrupt, as the skipping path stays
            // reachable.
            if (!skip->empty()) ctx.patch_jumps_to_here(std::move(*skip));
            return right ? std::move(*right) : JumpList{};
        }
    }
    if (compile_expression_value(ctx, e).is_abrupt()) return std::nullopt;
    return JumpList{ctx.emit_jump(when_true ? I::JumpIfTrue : I::JumpIfNot)};
}

// Looks at the tag as given, so callers strip parentheses first. Template literals do not count,
// since their substitutions can have effects.
bool is_literal_expression(const ast::Expression& e) {
    switch (e.tag) {
        case ET::BooleanLiteral:
        case ET::NullLiteral:
        case ET::NumericLiteral:
        case ET::BigIntLiteral:
        case ET::RegExpLiteral:
        case ET::StringLiteral:
            return true;
        default:
            return false;
    }
}

// Tells whether an expression can take its name from its surroundings, as in const f = function ()
// {}. Arrows always qualify, while functions and classes do so only without an identifier of their
// own.
bool is_anonymous_function_definition(const ast::Expression& expression) {
    const ast::Expression e = skip_parentheses(expression);
    if (e.tag == ET::ArrowFunctionExpression) return true;
    if (e.tag == ET::FunctionExpression) return !e.as<ast::Function>()->has_id;
    if (e.tag == ET::ClassExpression) return !e.as<ast::Class>()->has_id;
    return false;
}

// Of the forms made by emit_binding_access, only those that emitted a lookup, ResolvedReference
// and NamedReference, count here; stack slots, sites and uninitialized bindings do not.
bool is_register_reference(ResultForm f) {
    return f == ResultForm::ResolvedReference || f == ResultForm::RuntimeReference ||
           f == ResultForm::NamedReference || f == ResultForm::KeyedReference;
}

// Merges the hints of two paths that meet. An abrupt path never arrives, so the other hint stands
// alone; if both are abrupt, so is the result. Otherwise the value stays known only if both sides
// agree: 1 and 1 give 1, while 1 and 2 give a computed value.
ValueResult join_value_hints(const Agent& agent, ValueResult a, ValueResult b) {
    (void)agent;
    if (a.is_abrupt()) return b;
    if (b.is_abrupt()) return a;
    // Equal tags are required first, because the tag decides how the rest of the value is
    // compared. For undefined and null the tag is already the whole value.
    if (a.is_known() && b.is_known() && a.known.tag() == b.known.tag()) {
        const Value x = a.known;
        const Value y = b.known;
        bool equal;
        if (x.is_undefined_or_null())
            equal = true;
        else if (x.is_boolean())
            equal = x.as_boolean() == y.as_boolean();
        else if (tag_has_heap_index(x.tag()))
            equal = x.heap_index() == y.heap_index();
        else
            equal = x.payload() == y.payload();
        // Heap values are compared by index and not by content. Equal content at two indexes
        // therefore counts as computed, which loses a hint but never claims a wrong one.
        if (equal) return a;
    }
    return ValueResult::computed();
}

// ---- RegExp literal objects
// -----------------------------------------------------------------------

Value create_regexp_literal_object(CompileContext& ctx, Value pattern, uint8_t flags) {
    Agent& agent = ctx.agent();
    const uint32_t n = String::len(agent, pattern);
    // Charges 64 per unit of pattern length, so a length of 10 counts as 640. From 2^26 on the
    // product would reach 2^32 and wrap to a small number, hence the fixed maximum.
    const uint32_t estimate = n >= (uint32_t(1) << 26) ? 0xFFFFFFFFu : n * 64;
    // The charge stops at the counter's ceiling: a script's long pattern
    // drives the heap limit and collection, it never stops the process.
    agent.add_allocated(std::min(
        estimate, std::numeric_limits<uint32_t>::max() - agent.allocated_since_collection));
    const CompileServices& services = ctx.ec.services();
    if (!services.create_reg_exp) panic("the compiler has no RegExp service");
    return services.create_reg_exp(services.data, agent, pattern, flags);
}

// ---- declared bindings
// --------------------------------------------------------------------------------

ExpressionResult resolve_declared_binding(CompileContext& ctx, const ast::BindingIdentifier& id) {
    const std::string_view name = id.name.view();
    if (id.symbol_id == ast::kUnsetId)
        return emit_binding_access(ctx, BindingClass::Resolve, name, false, 0);
    // The slot is marked assignable even for a const, because the declaration is what gives it its
    // value.
    if (auto slot = ctx.stack_slot_of(id.symbol_id))
        return emit_binding_access(ctx, BindingClass::StackSlot, name, true, *slot);
    const sem::Scoping& s = ctx.scoping();
    const sem::ScopeId declaring = s.symbol_scope(id.symbol_id);
    const bool var_like = is_var_or_function(s.symbol_flags(id.symbol_id));
    if (is_top_level_scope(s, declaring) && var_like)
        return emit_binding_access(ctx, BindingClass::CachedLookup, name, false, 0);
    // A var or function of a function's scope, declared where no with body
    // or function lies between: written through a site, as an assignment
    // to the name there is (the write finds the binding by name on a miss).
    // A function's name is declared in the scope that holds the function.
    const js_semantic::AstNodes& nodes = ctx.semantic.nodes;
    uint32_t node = id.node_id;
    // The bounds checks come first because a node may have no parent inside the table; node then
    // stays as it is.
    if (node < nodes.size() && nodes.parents[node] < nodes.size() &&
        nodes.records[nodes.parents[node]].kind == js_ast::AstKind::Function)
        node = nodes.parents[node];
    // A hoisted block function is left out because its name stands for two bindings, and a site
    // could settle on the wrong one. It is resolved by name below, as are lexical bindings without
    // a stack slot.
    if (var_like && !ctx.is_hoisted_block_function(id.symbol_id) && node < nodes.size() &&
        ctx.scope_reachable_statically(nodes.scopes[node], declaring))
        return emit_binding_access(ctx, BindingClass::Site, name, false, 0);
    return emit_binding_access(ctx, BindingClass::Resolve, name, false, 0);
}

}  // namespace korva::bytecode
