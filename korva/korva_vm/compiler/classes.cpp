// Classes: class definition evaluation (the class scope and its inner name,
// the heritage, the private environment, the constructor, methods and
// accessors, fields with their initializer code, static fields and static
// blocks) and the export declarations.
#include "korva/korva_vm/compiler/classes.h"

#include <optional>
#include <string>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/compiler/functions.h"
#include "korva/korva_vm/env/declarations.h"

namespace korva::bytecode {

namespace {

namespace ast = js_ast;
namespace sem = js_semantic;
using I = Instruction;
using ET = ast::ExpressionTag;
using ST = ast::StatementTag;
using CET = ast::ClassElementTag;

// Stands in for a return value after a switch that has covered its cases, so callers need no
// fallback path; control does not come back from it.
[[noreturn]] void unreachable_code() {
    panic("internal error: entered unreachable code");
}

constexpr std::string_view kTypeScriptModifiers =
    "TypeScript class member modifiers are not allowed in JavaScript";

// Kept with a name so that collect_private_names can tell a legal getter and setter pair from a
// duplicate. Get and Set merge into GetSet, and a further element of the same name then matches
// neither pair and panics.
enum class PrivateKind : uint8_t { Field = 0, Method = 1, Get = 2, Set = 3, GetSet = 4 };

// One entry for each distinct private name of the class. `#a; get #b() {} set #b(v) {}` gives two
// entries, and that count is the operand of EnterPrivateEnvironment.
struct PrivateName {
    std::string_view name;
    PrivateKind kind;
    uint32_t position;
};

// One entry for each private element, so a getter and setter of one name take two entries where
// PrivateName has one. The lists keep source order, and the index in a field list is the field's
// position.
struct PrivateElement {
    std::string_view name;
    const ast::MethodDefinition* method = nullptr;  // none for a field
};

// A field or static block, in element order.
struct FieldRecord {
    // Named keys are known while compiling, Private ones are addressed by index, and Computed ones
    // are read back from a hidden binding. A StaticBlock record uses only `block`.
    enum class Kind : uint8_t { Named = 0, Private = 1, Computed = 2, StaticBlock = 3 };
    Kind kind = Kind::Named;
    std::string_view name;                // Named, Private
    // Index among the private fields with the same staticness; define_field adds a base to it to
    // get the index the instruction takes.
    uint32_t position = 0;                // Private
    // The key is evaluated once, when the class is defined, while the initializer may run for many
    // instances. The binding carries the finished key from the one to the other.
    Value key_binding = Value::empty();   // Computed: the hidden binding "^n"
    std::optional<ast::Expression> init;  // held by value: the tree packs its children
    const ast::StaticBlock* block = nullptr;

    const ast::Expression* initializer() const { return init ? &*init : nullptr; }
};

// What the passes of compile_class hand to each other. collect_private_names fills the constructor
// and the private lists, walk_elements then fills the field lists, and compile_constructor_code
// and compile_static_elements read them, so the passes cannot trade places.
struct ClassState {
    Value name = Value::empty();
    bool needs_inner_binding = false;
    // Decided by the syntax of the heritage and not by its run-time value: true for any heritage
    // expression other than the literal null. It fixes how many values compile_heritage leaves on
    // the stack.
    bool has_constructor_parent = false;
    const ast::MethodDefinition* constructor = nullptr;
    std::vector<PrivateElement> instance_private_fields, instance_private_methods,
        static_private_fields, static_private_methods;
    std::vector<PrivateName> private_names;
    std::vector<FieldRecord> instance_fields, static_elements;
    uint32_t computed_field_count = 0;
    // Which of the two class objects is on the stack top during the element walk: the prototype
    // when true, the constructor F when false. It mirrors the Swap instructions emitted so far and
    // must change with each of them.
    bool prototype_on_top = false;
    // Index of the constructor's record in function_expressions_. The record is emitted before its
    // code exists, and compile_constructor_code fills in the executable through this index.
    uint32_t constructor_record = 0;
    // Index in class_initializers_, used in place of constructor_record when the class has no
    // constructor of its own.
    uint32_t class_entry = 0;
    bool entered_private = false;
    uint32_t source_start = 0;  // the class's text, the constructor's own
    uint32_t source_end = 0;
};

// An absent value becomes an empty optional, from which compile_initializer later produces
// undefined.
std::optional<ast::Expression> initializer_of(const ast::Expression& value) {
    if (value.tag == ET::Absent) return std::nullopt;
    return value;
}

std::string_view private_key_name(const ast::PropertyName& key) {
    return key.as<ast::PrivateIdentifier>()->name.view();
}

// The description includes the hash sign: the name `x` gives "#x". Definition, function naming and
// private_description all go through here, so their texts agree.
Value description_of(CompileContext& ctx, std::string_view name) {
    return ctx.string_constant("#" + std::string(name));
}

bool is_private_key(const ast::PropertyName& key) {
    return key.raw() == uint8_t(ast::PropertyNameTag::PrivateIdentifier);
}

bool is_static_identifier_key(const ast::PropertyName& key) {
    return key.raw() == uint8_t(ast::PropertyNameTag::StaticIdentifier);
}

// A key that is an expression carries the same tag number as that expression, so the raw tag
// converts directly. This holds neither for static identifier keys nor for private ones; callers
// sort those out first.
ast::Expression key_expression(const ast::PropertyName& key) {
    return ast::Expression{ET(key.raw()), key.node};
}

// The element carries a modifier that only TypeScript gives meaning.
bool has_typescript_modifier(const ast::ClassElement& e) {
    // Static blocks and index signatures fall to the default and count as unmodified.
    switch (e.tag) {
        case CET::MethodDefinition: {
            const auto& m = *e.as<ast::MethodDefinition>();
            return m.type != ast::MethodDefinitionType::MethodDefinition ||
                   m.accessibility != ast::TSAccessibility::None || m.optional || m.override_;
        }
        case CET::PropertyDefinition: {
            const auto& p = *e.as<ast::PropertyDefinition>();
            return p.type != ast::PropertyDefinitionType::PropertyDefinition ||
                   p.accessibility != ast::TSAccessibility::None || p.optional || p.definite ||
                   p.readonly || p.declare || p.override_;
        }
        case CET::AccessorProperty: {
            const auto& p = *e.as<ast::AccessorProperty>();
            return p.type != ast::AccessorPropertyType::AccessorProperty ||
                   p.accessibility != ast::TSAccessibility::None || p.definite || p.override_;
        }
        default:
            return false;
    }
}

void emit_named(CompileContext& ctx, Instruction op, std::string_view name) {
    ctx.ec.add_instruction_with_identifier(op, ctx.key_of(ctx.string_constant(name)));
}

void emit_named(CompileContext& ctx, Instruction op, Value name) {
    ctx.ec.add_instruction_with_identifier(op, ctx.key_of(name));
}

// A method's function: compiled at once as strict code; the record named
// after the function's own name, if any.
FunctionExpressionRecord method_record(CompileContext& ctx, const ast::Function& f) {
    // The tree node is wrapped as a function expression so that the one function compiler serves
    // methods too. The const_cast is there because an Expression holds a mutable pointer.
    const ast::Expression e{ET::FunctionExpression, const_cast<ast::Function*>(&f)};
    std::optional<FunctionExpressionRecord> record =
        ctx.function_compiler.compile(ctx.function_compiler.data, ctx, e);
    // When the function compiler returns no record, one is built from the tree alone, with 0 in
    // place of an executable.
    FunctionExpressionRecord r = record ? *record : function_record_from(function_kind_of(e), e, 0);
    r.strict = true;
    if (f.has_id) r.name = ctx.string_constant(f.id.name.view());
    // Fits define_method, where the key is on the stack top. Private methods have their
    // description in the result register instead and overwrite this field.
    r.naming = NamedEvaluationName::OnStackTop;
    return r;
}

// The initializer's value into the result register, naming an anonymous
// function by `naming`; true when abrupt.
bool compile_initializer(CompileContext& ctx, const ast::Expression* init,
                         NamedEvaluationName naming) {
    // A field without an initializer still gets defined, with the value undefined, so the result
    // register must be set here rather than left with an earlier value.
    if (!init) {
        ctx.ec.add_instruction_with_constant(I::StoreConstant, Value::undefined());
        return false;
    }
    // Naming is requested only when the initializer itself is an anonymous function or class. In
    // `x = [() => {}]` the arrow is nested, the test fails, and the arrow does not take the name
    // x.
    if (is_anonymous_function_definition(*init)) ctx.named_evaluation = naming;
    const bool abrupt = compile_expression_value(ctx, *init).is_abrupt();
    // Cleared on the abrupt path too, so that the request cannot leak into the next expression
    // compiled with this context.
    ctx.named_evaluation = NamedEvaluationName::None;
    return abrupt;
}

// The field operations: the object that receives the field is on the stack
// top and stays there. True when abrupt.
bool define_field(CompileContext& ctx, const FieldRecord& f, uint32_t private_base) {
    ExecutableContext& ec = ctx.ec;
    switch (f.kind) {
        case FieldRecord::Kind::Named: {
            ec.add_instruction_with_constant(I::LoadConstant, ctx.string_constant(f.name));
            // The key pushed by LoadConstant has to be counted while the initializer compiles,
            // because code in the initializer may depend on the stack depth. The count is dropped
            // before the abrupt check, so both ways out leave it balanced.
            ctx.record_stack_value();
            const bool abrupt =
                compile_initializer(ctx, f.initializer(), NamedEvaluationName::OnStackTop);
            ctx.forget_stack_value();
            if (abrupt) return true;
            ec.add_instruction(I::ObjectDefineProperty);
            return false;
        }
        case FieldRecord::Kind::Computed: {
            // Reads the key that walk_elements stored under "^n". It is already a property key, so
            // no user conversion such as toString runs again for each instance.
            emit_named(ctx, I::ResolveBinding, f.key_binding);
            ec.add_instruction(I::GetValue);
            ctx.push_stack_value();
            const bool abrupt =
                compile_initializer(ctx, f.initializer(), NamedEvaluationName::OnStackTop);
            ctx.forget_stack_value();
            if (abrupt) return true;
            ec.add_instruction(I::ObjectDefineProperty);
            return false;
        }
        case FieldRecord::Kind::Private: {
            // No key goes on the stack for a private field, so the name for an anonymous function
            // travels in the result register: `#f = () => {}` names the arrow "#f". For other
            // initializers the constant would be overwritten unread and is not emitted.
            if (f.init && is_anonymous_function_definition(*f.init))
                ec.add_instruction_with_constant(I::StoreConstant, description_of(ctx, f.name));
            if (compile_initializer(ctx, f.initializer(), NamedEvaluationName::InResultRegister))
                return true;
            // The index counts through the private elements in the order compile_class defines
            // them. With two instance fields and one instance method, the base for statics is 3,
            // and the second static field, position 1, becomes 4.
            ec.add_instruction_with_immediate(I::ClassInitializePrivateValue,
                                              private_base + f.position);
            return false;
        }
        // compile_static_elements sends blocks to compile_static_block before it would get here,
        // and walk_elements does not put them among the instance fields.
        case FieldRecord::Kind::StaticBlock:
            unreachable_code();
    }
    unreachable_code();
}

// ---- static blocks ------------------------------------------------------------------------------

void compile_static_block(CompileContext& ctx, const ast::StaticBlock& block) {
    // Records what the block opened, in order, so that the end of the function can undo it in
    // reverse.
    std::vector<ScopeItem> bindings;
    // Opens the environment on the first name that needs one and does nothing afterwards. A block
    // whose names all fit in stack slots therefore runs without an environment.
    auto enter_environment = [&] {
        for (ScopeItem item : bindings)
            if (item == ScopeItem::Environment) return;
        ctx.enter_declarative_environment();
        bindings.push_back(ScopeItem::Environment);
    };
    // A name may live in a stack slot only if the semantic pass gave it a symbol and nothing
    // forces it into an environment. Without a symbol the slot could not be found again, so such a
    // name goes to the environment.
    auto in_slot = [&](uint32_t symbol) {
        return symbol != ast::kUnsetId && !ctx.must_live_in_environment(symbol);
    };

    // Functions: the last declaration of a name wins.
    std::vector<const ast::Function*> functions;
    // Holds function names as well as var names, because both are var-scoped in a static block and
    // share the one pass that creates bindings.
    std::vector<const ast::BindingIdentifier*> var_names;
    for (const VarScopedDeclaration& d : collect_var_scoped_declarations(block.body)) {
        if (d.kind == VarScopedKind::FunctionDeclaration) {
            const ast::Function* f = d.function();
            if (!f->has_id) unreachable_code();
            var_names.push_back(&f->id);
            bool replaced = false;
            // The later function takes the place of the earlier one instead of being appended. For
            // two functions `f` with a `g` between them, the list ends as the second f, then g.
            for (const ast::Function*& g : functions)
                if (g->id.name.view() == f->id.name.view()) {
                    g = f;
                    replaced = true;
                }
            if (!replaced) functions.push_back(f);
        } else {
            collect_bound_names(d.declarator()->id, var_names);
        }
    }
    NameSet declared;
    for (const ast::BindingIdentifier* id : var_names) {
        const std::string_view name = id->name.view();
        // A name declared more than once gets one binding: `var a; var a;`, or a var and a
        // function of the same name, passes here only the first time. A second slot would shift
        // the later ones.
        if (!declared.insert(name)) continue;
        if (in_slot(id->symbol_id)) {
            ctx.push_stack_value_or_undefined(id->symbol_id, false);
            bindings.push_back(ScopeItem::StackSlot);
            continue;
        }
        enter_environment();
        emit_named(ctx, I::CreateMutableBinding, name);
        emit_named(ctx, I::ResolveBinding, name);
        // A var is readable before its statement runs, so its binding starts as undefined at once.
        // The lexical names below are only created in the environment, and their own declarations
        // initialize them.
        ctx.ec.add_instruction_with_constant(I::StoreConstant, Value::undefined());
        ctx.ec.push_opcode(I::InitializeReferencedBinding);
    }
    // Lexical names get their own environment when they need one, so that two
    // static blocks of a class never share a binding.
    auto lexical = [&](const ast::BindingIdentifier& id, bool constant) {
        if (in_slot(id.symbol_id)) {
            ctx.push_stack_value_or_undefined(id.symbol_id, false);
            bindings.push_back(ScopeItem::StackSlot);
            return;
        }
        enter_environment();
        emit_named(ctx, constant ? I::CreateImmutableBinding : I::CreateMutableBinding,
                   id.name.view());
    };
    std::vector<const ast::BindingIdentifier*> names;
    // Only the block's own top-level statements are scanned. A let or class inside a nested block
    // belongs to that block and is not bound here.
    for (const ast::Statement s : block.body) {
        if (s.tag == ST::VariableDeclaration) {
            const auto& d = *s.as<ast::VariableDeclaration>();
            // Already bound above by collect_var_scoped_declarations.
            if (d.kind == ast::VariableDeclarationKind::Var) continue;
            for (const ast::VariableDeclarator& decl : d.declarations) {
                names.clear();
                collect_bound_names(decl.id, names);
                for (const ast::BindingIdentifier* id : names)
                    lexical(*id, d.kind == ast::VariableDeclarationKind::Const);
            }
        } else if (s.tag == ST::ClassDeclaration && s.as<ast::Class>()->has_id) {
            // The class's outer name can be assigned to like a let, hence not constant. The
            // immutable inner name is made by compile_class.
            lexical(s.as<ast::Class>()->id, false);
        }
    }
    // Functions are made after every binding exists, so their closures see the complete
    // environment, and before the first statement, so that calls placed ahead of the declaration
    // work.
    for (const ast::Function* f : functions) {
        const NamedEvaluationName saved = ctx.named_evaluation;
        // A naming request still pending from outside must not reach these functions, which carry
        // names of their own; it is put back right after.
        ctx.named_evaluation = NamedEvaluationName::None;
        instantiate_function_declaration(ctx, *f);
        ctx.named_evaluation = saved;
        // True means an abrupt store. The binding was set up just above, so that would be an
        // internal error and not something to report to the script.
        if (ctx.store_to_binding(resolve_declared_binding(ctx, f->id)))
            panic("called `Result::unwrap()` on an `Err` value");
    }
    const bool ignored = ctx.completion_value_ignored;
    // A static block has no completion value, so its statements need not keep one. The earlier
    // setting is restored for the code around the class.
    ctx.completion_value_ignored = true;
    for (const ast::Statement s : block.body)
        if (compile_statement(ctx, s).abrupt) break;
    ctx.completion_value_ignored = ignored;
    // Slots and the environment can be interleaved, for example slot, environment, slot. Leaving
    // in reverse order keeps each release matched to what is innermost at that moment.
    for (auto it = bindings.rbegin(); it != bindings.rend(); ++it) {
        if (*it == ScopeItem::StackSlot)
            ctx.release_stack_binding();
        else
            ctx.exit_declarative_environment();
    }
}

// ---- the class
// --------------------------------------------------------------------------------------

// Whether a use of the class's name lies inside the class.
bool name_used_inside(const CompileContext& ctx, const ast::Class& c) {
    const sem::Scoping& s = ctx.scoping();
    // Both ids come from the semantic pass, and the questions below cannot be answered without
    // them.
    if (c.scope_id == ast::kUnsetId || c.id.symbol_id == ast::kUnsetId)
        panic("called `Option::unwrap()` on a `None` value");
    // A direct eval may mention the class by a name that is not visible while compiling, so its
    // presence alone counts as a use.
    if (s.scope_flags(c.scope_id) & sem::scope_flags::DirectEval) return true;
    return s.any_resolved_reference(c.id.symbol_id, [&](uint32_t ref) {
        // Climbs from the scope of the reference through its parents. A use in a method goes from
        // the method's scope up to the class scope and returns true; a use after the class passes
        // the outermost scope without meeting it and returns false.
        for (std::optional<sem::ScopeId> scope = s.reference(ref).scope; scope;
             scope = s.scope_parent(*scope))
            if (*scope == c.scope_id) return true;
        return false;
    });
}

// Runs ahead of the element walk because the number of private names is needed to enter the
// private environment, and because a method may use a private name declared further down. It also
// finds the constructor, since that has to be emitted before the other elements.
void collect_private_names(CompileContext& ctx, const ast::Class& c, ClassState& st) {
    for (const ast::ClassElement e : c.body->body) {
        PrivateKind kind = PrivateKind::Field;
        std::string_view name;
        bool is_static = false;
        const ast::MethodDefinition* method = nullptr;
        if (e.tag == CET::MethodDefinition) {
            const auto& m = *e.as<ast::MethodDefinition>();
            if (m.kind == ast::MethodDefinitionKind::Constructor && !st.constructor)
                st.constructor = &m;
            // Public methods are left to walk_elements. A method without a body defines nothing,
            // so it gets no private name.
            if (!is_private_key(m.key) || !m.value || !m.value->body) continue;
            switch (m.kind) {
                case ast::MethodDefinitionKind::Method:
                    kind = PrivateKind::Method;
                    break;
                case ast::MethodDefinitionKind::Get:
                    kind = PrivateKind::Get;
                    break;
                case ast::MethodDefinitionKind::Set:
                    kind = PrivateKind::Set;
                    break;
                case ast::MethodDefinitionKind::Constructor:
                    unreachable_code();
            }
            name = private_key_name(m.key);
            is_static = m.static_;
            method = &m;
        } else if (e.tag == CET::PropertyDefinition &&
                   is_private_key(e.as<ast::PropertyDefinition>()->key)) {
            kind = PrivateKind::Field;
            name = private_key_name(e.as<ast::PropertyDefinition>()->key);
            is_static = e.as<ast::PropertyDefinition>()->static_;
        } else if (e.tag == CET::AccessorProperty &&
                   is_private_key(e.as<ast::AccessorProperty>()->key)) {
            ctx.record_unsupported("Class auto-accessors are not supported");
            continue;
        } else {
            continue;
        }
        std::vector<PrivateElement>& list =
            method ? (is_static ? st.static_private_methods : st.instance_private_methods)
                   : (is_static ? st.static_private_fields : st.instance_private_fields);
        // Taken before the push, so the first element of a list has position 0. Each of the four
        // lists counts for itself.
        const uint32_t position = uint32_t(list.size());
        list.push_back({name, method});
        bool found = false;
        for (PrivateName& p : st.private_names) {
            if (p.name != name) continue;
            found = true;
            // The order of the pair does not matter. Any other repetition is an early error in
            // JavaScript, so meeting one here means that the tree is broken, hence the panic.
            const bool pair = (p.kind == PrivateKind::Get && kind == PrivateKind::Set) ||
                              (p.kind == PrivateKind::Set && kind == PrivateKind::Get);
            if (!pair)
                panic(
                    "assertion failed: dup_kind == PrivateFieldKind::Get && kind == "
                    "PrivateFieldKind::Set ||\n"
                    "    dup_kind == PrivateFieldKind::Set && kind == PrivateFieldKind::Get");
            p.kind = PrivateKind::GetSet;
        }
        if (!found) st.private_names.push_back({name, kind, position});
    }
}

// The heritage leaves the prototype object and, with a constructor parent,
// the parent above it. False when the heritage expression is abrupt.
bool compile_heritage(CompileContext& ctx, const ast::Class& c, ClassState& st) {
    ExecutableContext& ec = ctx.ec;
    if (c.super_class.tag == ET::Absent) {
        // Without a heritage the prototype is a plain new object, and just one value is left on
        // the stack.
        ec.push_opcode(I::ObjectCreate);
        return true;
    }
    // The literal null is settled while compiling: the prototype's own prototype becomes null, no
    // parent is pushed and has_constructor_parent stays false.
    if (c.super_class.tag == ET::NullLiteral) {
        ec.push_opcode(I::ObjectCreate);
        ec.add_instruction_with_constant(I::StoreConstant, Value::null());
        ec.push_opcode(I::ObjectSetPrototype);
        return true;
    }
    if (compile_expression_value(ctx, c.super_class).is_abrupt()) return false;
    // From here on the compiler counts a parent on the stack. Whether the value is null is known
    // only at run time, so both branches below must end with the same two values, the prototype
    // and above it the parent.
    st.has_constructor_parent = true;
    ec.push_opcode(I::LoadCopy);
    ec.push_opcode(I::IsNull);
    const uint32_t to_l1 = ctx.emit_jump(I::JumpIfNot);
    // null: a prototype without prototype, %Function.prototype% as the parent.
    ec.push_opcode(I::ObjectCreate);
    // The stack goes from null, prototype to prototype, null; Store then takes the null into the
    // result register, where ObjectSetPrototype reads it, leaving the prototype on top.
    ec.push_opcode(I::Swap);
    ec.push_opcode(I::Store);
    ec.push_opcode(I::ObjectSetPrototype);
    const CompileServices& services = ec.services();
    // The null branch needs a parent object that exists while compiling, and only this service can
    // supply it.
    if (!services.function_prototype) panic("the compiler has no function-prototype service");
    ec.add_instruction_with_constant(I::LoadConstant,
                                     services.function_prototype(services.data, ctx.agent()));
    const uint32_t to_end = ctx.emit_jump();
    ctx.patch_jump_to_here(to_l1);
    // Jumping here keeps the parent on the stack. StoreCopy only copies it to the result register
    // for the test, whose answer replaces the copy but not the stack value.
    ec.push_opcode(I::StoreCopy);
    ec.push_opcode(I::IsConstructor);
    const uint32_t to_l3 = ctx.emit_jump(I::JumpIfTrue);
    ec.push_opcode(I::Store);
    ctx.emit_throw_error("class heritage is not a constructor", ExceptionType::TypeError);
    ctx.patch_jump_to_here(to_l3);
    ec.push_opcode(I::StoreCopy);
    // The parent's `prototype` is read once and only after the constructor check, since the read
    // can run a getter that the script can observe.
    const PropertyKey prototype = ctx.key_of(ctx.string_constant("prototype"));
    ec.add_instruction_with_identifier(I::EvaluatePropertyAccessWithIdentifierKey, prototype);
    ec.add_instruction_with_cache(I::GetValueWithCache, prototype);
    // Saves the value, because IsNull overwrites the result register. Null is a legal prototype
    // and skips the object check below.
    ec.push_opcode(I::LoadCopy);
    ec.push_opcode(I::IsNull);
    const uint32_t to_l4 = ctx.emit_jump(I::JumpIfTrue);
    // VerifyIsObject works on the result register, so the value is taken off the stack for the
    // check and loaded again. Both paths then meet at the jump target with parent, parent's
    // prototype on the stack.
    ec.push_opcode(I::Store);
    ec.add_instruction_with_identifier(
        I::VerifyIsObject,
        ctx.key_of(ctx.string_constant("class heritage is not an object or null")));
    ec.add_instruction(I::Load);
    ctx.patch_jump_to_here(to_l4);
    // The stack goes from parent, parent's prototype, new object to parent, new object, with the
    // link between the two set. The last Swap gives prototype, parent, the same order that the
    // null branch leaves.
    ec.push_opcode(I::ObjectCreate);
    ec.push_opcode(I::Swap);
    ec.push_opcode(I::Store);
    ec.push_opcode(I::ObjectSetPrototype);
    ec.push_opcode(I::Swap);
    ctx.patch_jump_to_here(to_end);
    return true;
}

// The length of the white space or line terminator at the front of `text`
// (0: none).
size_t white_space_length(std::string_view text) {
    // Entries are UTF-8 sequences of two or three bytes. The result is a byte count and not a
    // character count, because the caller adds it to a byte offset.
    static constexpr std::string_view kWide[] = {"\xC2\xA0",     "\xEF\xBB\xBF", "\xE1\x9A\x80",
                                                 "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",
                                                 "\xE2\x81\x9F", "\xE3\x80\x80"};
    // Must come before the read of text[0], which has no character to read in an empty view.
    if (text.empty()) return 0;
    const char c = text[0];
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\n' || c == '\r') return 1;
    // One range test covers eleven sequences that differ only in their last byte, 0x80 to 0x8A,
    // and spares the table as many entries.
    if (text.size() >= 3 && uint8_t(text[0]) == 0xE2 && uint8_t(text[1]) == 0x80 &&
        uint8_t(text[2]) >= 0x80 && uint8_t(text[2]) <= 0x8A)
        return 3;
    for (std::string_view w : kWide)
        if (text.starts_with(w)) return w.size();
    return 0;
}

// Where a static method's own text starts: past the `static` at `at` and
// the white space and comments after it.
uint32_t past_static_keyword(std::string_view source, uint32_t at) {
    if (at > source.size() || !source.substr(at).starts_with("static")) return at;
    size_t i = at + 6;
    // Each round either moves i forward by at least one byte or leaves the loop, so the scan ends.
    while (i < source.size()) {
        const std::string_view rest = source.substr(i);
        if (const size_t w = white_space_length(rest)) {
            i += w;
        } else if (rest.starts_with("/*")) {
            const size_t close = rest.find("*/", 2);
            if (close == std::string_view::npos) break;
            i += close + 2;
        } else if (rest.starts_with("//")) {
            // Stops in front of the line end and does not consume it; the next round skips it as
            // white space. Reaching the end of the source also ends the comment.
            size_t end = 2;
            while (end < rest.size() && rest[end] != '\n' && rest[end] != '\r' &&
                   !rest.substr(end).starts_with("\xE2\x80\xA8") &&
                   !rest.substr(end).starts_with("\xE2\x80\xA9"))
                ++end;
            i += end;
        } else {
            break;
        }
    }
    return uint32_t(i);
}

// A method or accessor of the element walk: placed on F (static) or on the
// prototype. False when its computed key is abrupt.
bool define_method(CompileContext& ctx, const ast::MethodDefinition& m, ClassState& st) {
    ExecutableContext& ec = ctx.ec;
    const bool wants_prototype = !m.static_;
    // The define instructions act on the object below the key, so the right one has to be on top
    // first. The Swap is emitted only on a change: after two static methods, which need none at
    // the start, a following instance method costs one.
    if (st.prototype_on_top != wants_prototype) {
        ec.push_opcode(I::Swap);
        st.prototype_on_top = wants_prototype;
    }
    const ast::PropertyName& key = m.key;
    // Keys whose text is known while compiling become constants. Computed keys, and others such as
    // numbers, are evaluated as expressions.
    const bool text_key =
        !m.computed && (is_static_identifier_key(key) || key.raw() == uint8_t(ET::StringLiteral) ||
                        key.raw() == uint8_t(ET::IdentifierReference));
    if (text_key) {
        std::string_view text;
        if (is_static_identifier_key(key))
            text = key.as<ast::IdentifierName>()->name.view();
        else if (key.raw() == uint8_t(ET::StringLiteral))
            text = key.as<ast::StringLiteral>()->value.view();
        else
            text = key.as<ast::IdentifierReference>()->name.view();
        // A string literal may contain lone surrogates, which its stored text marks by a flag, so
        // it needs its own constructor; identifier text does not.
        const Value k =
            key.raw() == uint8_t(ET::StringLiteral)
                ? ctx.create_string_literal(text, key.as<ast::StringLiteral>()->lone_surrogates)
                : ctx.string_constant(text);
        ec.add_instruction_with_constant(I::LoadConstant, k);
    } else {
        // The key's value arrives in the result register and Load puts it above the target object,
        // the same place the constant takes in the other branch.
        if (compile_expression_value(ctx, key_expression(key)).is_abrupt()) return false;
        ec.add_instruction(I::Load);
    }
    Instruction op = I::ObjectDefineMethod;
    switch (m.kind) {
        case ast::MethodDefinitionKind::Method:
            op = I::ObjectDefineMethod;
            break;
        case ast::MethodDefinitionKind::Get:
            op = I::ObjectDefineGetter;
            break;
        case ast::MethodDefinitionKind::Set:
            op = I::ObjectDefineSetter;
            break;
        case ast::MethodDefinitionKind::Constructor:
            unreachable_code();
    }
    // Counted and released at once, so the compile-time depth ends where it began: the key is gone
    // after the define instruction, and the next element finds only the two class objects.
    ctx.record_stack_value();
    ctx.forget_stack_value();
    if (!m.value || !m.value->body)
        panic("ECMAScriptFunction cannot refer to a TypeScript function declaration");
    FunctionExpressionRecord record = method_record(ctx, *m.value);
    // The method's text runs from its first token (`get`, `async`, `*` or
    // the key), `static` left out, to the end of its body.
    record.source_start =
        m.static_ ? past_static_keyword(ctx.semantic.source_text, m.span.start) : m.span.start;
    record.source_end = m.span.end;
    ec.add_instruction_with_function(op, record, 0);
    return true;
}

// The element walk; false when a computed key is abrupt.
bool walk_elements(CompileContext& ctx, const ast::Class& c, ClassState& st) {
    // Methods are defined and computed field keys evaluated in source order, which the script can
    // observe. Field values are only collected here: they run later, per instance or after the
    // walk for statics.
    ExecutableContext& ec = ctx.ec;
    for (const ast::ClassElement e : c.body->body) {
        switch (e.tag) {
            case CET::StaticBlock: {
                FieldRecord r;
                r.kind = FieldRecord::Kind::StaticBlock;
                r.block = e.as<ast::StaticBlock>();
                st.static_elements.push_back(r);
                break;
            }
            case CET::MethodDefinition: {
                const auto& m = *e.as<ast::MethodDefinition>();
                // compile_class has already emitted it, because the constructor object must exist
                // before anything can be placed on it.
                if (m.kind == ast::MethodDefinitionKind::Constructor) break;
                // Private methods were defined ahead of the walk from the lists of
                // collect_private_names, so doing it here would define them twice.
                if (is_private_key(m.key) && m.value && m.value->body) break;
                if (!define_method(ctx, m, st)) return false;
                break;
            }
            case CET::PropertyDefinition: {
                const auto& p = *e.as<ast::PropertyDefinition>();
                FieldRecord r;
                r.init = initializer_of(p.value);
                if (is_private_key(p.key)) {
                    r.kind = FieldRecord::Kind::Private;
                    r.name = private_key_name(p.key);
                    // The position is looked up in the list made by collect_private_names, which
                    // has to describe the same fields. Instance and static fields are searched
                    // apart, since each list counts from 0.
                    const std::vector<PrivateElement>& list =
                        p.static_ ? st.static_private_fields : st.instance_private_fields;
                    bool found = false;
                    for (uint32_t i = 0; i < list.size(); ++i)
                        if (list[i].name == r.name && !found) {
                            r.position = i;
                            found = true;
                        }
                    if (!found)
                        panic(
                            "internal error: entered unreachable code: a private field without its "
                            "name");
                } else if (!p.computed && is_static_identifier_key(p.key)) {
                    r.kind = FieldRecord::Kind::Named;
                    r.name = p.key.as<ast::IdentifierName>()->name.view();
                } else {
                    r.kind = FieldRecord::Kind::Computed;
                    // A `^` cannot occur in an identifier, so the hidden name cannot clash with
                    // one of the script's. Static and instance fields share the counter: `[a];
                    // static [b]` gives "^0" and "^1". A nested class counts from 0 again, in its
                    // own environment.
                    r.key_binding =
                        ctx.string_constant("^" + std::to_string(st.computed_field_count));
                    // The binding lives in the class environment, which the initializer code can
                    // still reach after the definition has ended.
                    emit_named(ctx, I::CreateImmutableBinding, r.key_binding);
                    if (compile_expression_value(ctx, key_expression(p.key)).is_abrupt())
                        return false;
                    // The conversion to a property key happens now and once, so a toString on the
                    // key object runs at definition time and not for each instance.
                    ec.add_instruction(I::ToPropertyKey);
                    emit_named(ctx, I::ResolveBinding, r.key_binding);
                    ec.push_opcode(I::InitializeReferencedBinding);
                    ++st.computed_field_count;
                }
                (p.static_ ? st.static_elements : st.instance_fields).push_back(r);
                break;
            }
            case CET::AccessorProperty:
                ctx.record_unsupported("Class auto-accessors are not supported");
                break;
            case CET::TSIndexSignature:
                unreachable_code();
        }
    }
    return true;
}

// The field initializer and the constructor's code.
void compile_constructor_code(CompileContext& ctx, ClassState& st) {
    // Private methods count as well: even without any field, each instance must receive them, so
    // initializer code is needed.
    const bool has_instance_private =
        !st.instance_private_fields.empty() || !st.instance_private_methods.empty();
    const bool needs_initializer = !st.instance_fields.empty() || has_instance_private;
    // The constructor instruction was emitted by compile_class with executable 0. Its record is
    // completed here, after the element walk has shown which fields exist.
    auto store_constructor = [&](uint32_t executable) {
        if (st.constructor_record >= ctx.ec.function_expressions_.size()) unreachable_code();
        ctx.ec.function_expressions_[st.constructor_record].executable = executable;
    };
    CompileOptions options;
    options.strict = true;
    options.global_sites_permitted = ctx.global_sites_permitted;
    options.function_compiler = ctx.function_compiler;
    // The new executables share the string constants already made for the surrounding code.
    options.strings = ctx.string_memo();
    if (!needs_initializer) {
        if (st.constructor) {
            const ast::Expression e{ET::FunctionExpression, st.constructor->value};
            store_constructor(
                compile_function_body(ctx, {FunctionKind::ClassConstructor, e, true, false})
                    .executable);
        } else {
            // 0 means that there is no initializer code for the default constructor to run.
            ctx.ec.class_initializers_[st.class_entry].field_initializers = 0;
        }
        return;
    }
    // The initializer is an executable of its own, so it gets a fresh context and must not write
    // to ctx.ec.
    CompileContext init(ctx.agent(), ctx.ec.services(), ctx.semantic, options);
    init.completion_value_ignored = true;
    // Puts the new instance on the stack top, where define_field expects the receiver. It stays
    // there for all the fields and is taken off after them.
    init.ec.add_instruction(I::ResolveThisBinding);
    init.push_stack_value();
    // Comes before the fields so that a field initializer can already call the instance's private
    // methods.
    if (has_instance_private) init.ec.push_opcode(I::ClassInitializePrivateElements);
    bool uses_environment = false;
    // `arguments` in a field is an early error, so what a field uses as
    // arguments is a direct eval.
    bool direct_eval = false;
    for (const FieldRecord& f : st.instance_fields) {
        // A field without an initializer runs no script code and so cannot need an environment.
        if (!f.init) continue;
        const FunctionEnvironmentUse use = expression_environment_use(*f.init);
        uses_environment = uses_environment || use.needs_function_environment || use.uses_arguments;
        direct_eval = direct_eval || use.uses_arguments;
    }
    for (const FieldRecord& f : st.instance_fields)
        if (define_field(init, f, 0)) break;
    init.pop_stack_value_into_result();
    // Field code of its own runs in an environment of its own; a base
    // constructor's fields are otherwise the start of its code, which a
    // direct eval in a field would see (its arguments, new.target, vars).
    if (st.constructor && (st.has_constructor_parent || direct_eval)) {
        const uint32_t fields = init.finish();
        CompileContext body(ctx.agent(), ctx.ec.services(), ctx.semantic, options);
        body.ec.executable_word_ = fields;
        body.ec.executable_byte_ = compile_function_into(body, FunctionKind::ClassConstructor,
                                                         *st.constructor->value, true);
        store_constructor(body.finish());
    } else if (st.constructor) {
        // The constructor's code is appended to the field code in the same executable, so calling
        // a base class runs its fields first and then its body without a second call.
        const uint8_t requirement = compile_function_into(init, FunctionKind::ClassConstructor,
                                                          *st.constructor->value, false);
        // The requirement of the constructor's own code may be recorded only if no field needs a
        // function environment; otherwise 0 is stored, because the fields are now part of that
        // code.
        init.ec.executable_byte_ = uses_environment ? 0 : requirement;
        store_constructor(init.finish());
    } else {
        // With no written constructor there is no record to complete, so the field code hangs on
        // the class entry instead.
        ctx.ec.class_initializers_[st.class_entry].field_initializers = init.finish();
    }
}

// The static fields and blocks, with F on the stack top. False when a field
// is abrupt.
bool compile_static_elements(CompileContext& ctx, const ClassState& st) {
    if (st.static_elements.empty()) return true;
    // Static private elements are defined after the instance ones, so their indices start past
    // both instance lists. Two instance fields and one instance method give a base of 3.
    const uint32_t static_private_base =
        uint32_t(st.instance_private_methods.size() + st.instance_private_fields.size());
    // One instruction enters the environment, and two finalisers are pushed for it, lexical and
    // variable. exit_variable_environment is called on both the normal and the abrupt way out, so
    // a new return in this loop needs the call too.
    ctx.ec.push_opcode(I::EnterClassStaticElementEnvironment);
    ctx.push_finaliser(FinaliserKind::LexicalScope);
    ctx.push_finaliser(FinaliserKind::VariableScope);
    for (const FieldRecord& f : st.static_elements) {
        if (f.kind == FieldRecord::Kind::StaticBlock) {
            compile_static_block(ctx, *f.block);
            continue;
        }
        if (define_field(ctx, f, f.kind == FieldRecord::Kind::Private ? static_private_base : 0)) {
            ctx.exit_variable_environment();
            return false;
        }
    }
    ctx.exit_variable_environment();
    return true;
}

}  // namespace

// Returns true when the definition is abrupt; otherwise the class is in the result register and
// the stack is as before. The order is heritage, private names, constructor, private elements,
// element walk, inner name, constructor code, static elements. Until the walk ends the stack holds
// the prototype and F, after it only F.
bool compile_class(CompileContext& ctx, const ast::Class& c) {
    ExecutableContext& ec = ctx.ec;
    if (!c.body) unreachable_code();
    // Taken and cleared at once: the name is meant for this class, and the heritage or a computed
    // key compiled below must not pick it up.
    const NamedEvaluationName naming = ctx.named_evaluation;
    ctx.named_evaluation = NamedEvaluationName::None;
    const bool saved_strict = ctx.strict;
    // All parts of a class are strict code, including its heritage and computed keys, whatever the
    // code around it is.
    ctx.strict = true;
    // A destructor does the restoring because the function returns from several places, the abrupt
    // ones among them.
    struct Restore {
        CompileContext& ctx;
        bool strict;
        ~Restore() {
            ctx.strict = strict;
            ctx.named_evaluation = NamedEvaluationName::None;
        }
    } restore{ctx, saved_strict};

    if (c.abstract_ || c.declare) ctx.record_unsupported(kTypeScriptModifiers);
    for (const ast::ClassElement e : c.body->body)
        if (has_typescript_modifier(e)) ctx.record_unsupported(kTypeScriptModifiers);

    ClassState st;
    st.source_start = c.span.start;
    st.source_end = c.span.end;
    // Entered even for a class without a name, since computed fields keep their hidden key
    // bindings here.
    ctx.enter_declarative_environment();
    // Values on the stack below the class objects, forgotten when the
    // constructor instruction consumes them.
    uint32_t below = 0;
    bool name_pushed = false;
    if (c.has_id) {
        st.name = ctx.string_constant(c.id.name.view());
        st.needs_inner_binding = name_used_inside(ctx, c);
        // Created before the heritage is compiled but given its value only after the element walk.
        // A heritage or computed key that reads the class's name therefore throws instead of
        // finding an outer variable of the same name.
        if (st.needs_inner_binding) emit_named(ctx, I::CreateImmutableBinding, st.name);
    } else if (naming == NamedEvaluationName::InResultRegister) {
        ctx.push_stack_value();
        name_pushed = true;
    } else if (naming == NamedEvaluationName::OnStackTop) {
        // The name on the stack top belongs to the caller, as with the key that define_field
        // loads, so it is copied and the caller's value left in place.
        ec.push_opcode(I::StoreCopy);
        ctx.push_stack_value();
        name_pushed = true;
    }
    if (name_pushed) ++below;

    if (!compile_heritage(ctx, c, st)) {
        // Only the counts are dropped and no code is emitted, since control does not reach this
        // point. The private environment has not been entered yet, so the class scope is all that
        // has to be closed.
        for (; below > 0; --below) ctx.forget_stack_value();
        ctx.exit_declarative_environment();
        return true;
    }
    ctx.record_stack_value();  // the prototype
    if (st.has_constructor_parent) ctx.record_stack_value();

    collect_private_names(ctx, c, st);
    if (!st.private_names.empty()) {
        ec.push_opcode(I::EnterPrivateEnvironment);
        ec.add_index(uint32_t(st.private_names.size()));
        // The private scope lies below the class's stack values, which leave first.
        const uint32_t values = below + 1 + (st.has_constructor_parent ? 1 : 0);
        for (uint32_t n = values; n > 0; --n) ctx.forget_stack_value();
        ctx.push_finaliser(FinaliserKind::PrivateScope);
        for (uint32_t n = values; n > 0; --n) ctx.record_stack_value();
        st.entered_private = true;
    }

    // The name above the prototype and the parent.
    if (!name_pushed) {
        ec.add_instruction_with_constant(I::LoadConstant,
                                         st.name.is_empty() ? ctx.string_constant("") : st.name);
        ctx.record_stack_value();
    } else if (st.has_constructor_parent) {
        // Turns name, prototype, parent into prototype, parent, name. Store moves the parent to
        // the result register, Swap puts the prototype lowest, Load brings the parent back and the
        // last Swap lifts the name to the top.
        ec.push_opcode(I::Store);
        ec.push_opcode(I::Swap);
        ec.add_instruction(I::Load);
        ec.push_opcode(I::Swap);
    } else {
        ec.push_opcode(I::Swap);
    }

    if (st.constructor) {
        const ast::MethodDefinition& m = *st.constructor;
        if (m.kind != ast::MethodDefinitionKind::Constructor)
            panic("assertion failed: class_element.kind.is_constructor()");
        if (!m.value || !m.value->body)
            panic("ECMAScriptFunction cannot refer to a TypeScript function declaration");
        const ast::Expression e{ET::FunctionExpression, m.value};
        // Built from the tree without compiling the body: its code can depend on the fields, which
        // are known only after the element walk. compile_constructor_code completes it.
        FunctionExpressionRecord record =
            function_record_from(FunctionKind::ClassConstructor, e, 0);
        // The constructor function stands for the whole class, so its text is that of the class
        // and not of the constructor method.
        record.source_start = st.source_start;
        record.source_end = st.source_end;
        record.strict = true;
        record.naming = NamedEvaluationName::None;
        record.own_name_binding = false;
        st.constructor_record = ec.add_instruction_with_function(I::ClassDefineConstructor, record,
                                                                 st.has_constructor_parent ? 1 : 0);
    } else {
        // The size before the push is the index of the new entry, which the instruction takes as
        // its operand.
        st.class_entry = uint32_t(ec.class_initializers_.size());
        ec.class_initializers_.push_back({0, st.has_constructor_parent, st.name});
        ec.push_opcode(I::ClassDefineDefaultConstructor);
        ec.add_index(ec.limited(st.class_entry, limit_message::kClasses));
    }
    // The name and the parent are consumed; the prototype stays, F is pushed.
    for (uint32_t n = 2 + (st.has_constructor_parent ? 1 : 0); n > 0; --n) ctx.forget_stack_value();
    ctx.record_stack_value();  // the prototype, counted again at its own place
    ctx.push_stack_value();
    st.prototype_on_top = false;

    // Private methods and the private names of fields.
    auto private_methods = [&](const std::vector<PrivateElement>& list, uint32_t flag_base) {
        for (const PrivateElement& p : list) {
            const ast::MethodDefinition& m = *p.method;
            ec.add_instruction_with_constant(I::StoreConstant, description_of(ctx, p.name));
            // A method is 0, a getter 1 and a setter 2, and a static element adds 4: a static
            // setter passes 6.
            const uint32_t flags = flag_base + (m.kind == ast::MethodDefinitionKind::Get   ? 1
                                                : m.kind == ast::MethodDefinitionKind::Set ? 2
                                                                                           : 0);
            FunctionExpressionRecord record = method_record(ctx, *m.value);
            // The description was just stored in the result register, and the stack top holds F
            // and not a key, so the default of method_record would take the wrong value.
            record.naming = NamedEvaluationName::InResultRegister;
            // As for other methods: from the first token (the name, `get`,
            // `async` or `*`), `static` left out, to the end of the body.
            record.source_start = m.static_
                                      ? past_static_keyword(ctx.semantic.source_text, m.span.start)
                                      : m.span.start;
            record.source_end = m.span.end;
            ec.add_instruction_with_function(I::ClassDefinePrivateMethod, record, flags);
        }
    };
    auto private_fields = [&](const std::vector<PrivateElement>& list, uint32_t is_static) {
        for (const PrivateElement& p : list) {
            ec.add_instruction_with_identifier(I::ClassDefinePrivateProperty,
                                               ctx.key_of(description_of(ctx, p.name)));
            ec.add_index(is_static);
        }
    };
    // This order fixes the indices that define_field computes: instance elements before static
    // ones, and fields before methods within each. Changing it means changing static_private_base
    // as well.
    private_fields(st.instance_private_fields, 0);
    private_methods(st.instance_private_methods, 0);
    private_fields(st.static_private_fields, 1);
    private_methods(st.static_private_methods, 4);

    // Leaves in the reverse order of entry: stack values, private scope, class scope. The argument
    // is the number of class objects still on the stack, 2 during the element walk and 1 once the
    // prototype has gone.
    auto abrupt_exit = [&](uint32_t stack_values) {
        for (; stack_values > 0; --stack_values) ctx.pop_stack_value();
        if (st.entered_private) ctx.exit_private_environment();
        ctx.exit_declarative_environment();
        return true;
    };
    if (!walk_elements(ctx, c, st)) return abrupt_exit(2);
    // Whichever object the last method left on top, the prototype has to be the one popped, so
    // that F remains for the static elements.
    if (!st.prototype_on_top) ec.push_opcode(I::Swap);
    ctx.pop_stack_value();
    // The name gets its value after the computed keys and before the static elements, so static
    // fields and blocks can use the class by name while the keys could not.
    if (st.needs_inner_binding) {
        ec.push_opcode(I::StoreCopy);
        emit_named(ctx, I::ResolveBinding, st.name);
        ec.push_opcode(I::InitializeReferencedBinding);
    }
    // Needs the instance fields collected by the walk. It completes the record or class entry
    // emitted earlier and leaves F on the stack top.
    compile_constructor_code(ctx, st);
    if (!compile_static_elements(ctx, st)) return abrupt_exit(1);
    ctx.pop_stack_value_into_result();
    if (st.entered_private) ctx.exit_private_environment();
    ctx.exit_declarative_environment();
    return false;
}

bool compile_class_declaration(CompileContext& ctx, const ast::Class& c) {
    if (compile_class(ctx, c)) return true;
    // Only a default export may lack a name here; the class stays in the result register and
    // compile_export_default binds it.
    if (!c.has_id) return false;
    // Resolving and storing the outer binding use the result register, so the class waits on the
    // stack and is popped back afterwards, because a default export still needs it.
    ctx.push_stack_value_copy();
    const ExpressionResult target = resolve_declared_binding(ctx, c.id);
    ctx.compile_put_value(target, false);
    ctx.pop_stack_value_into_result();
    return false;
}

// ---- exports ------------------------------------------------------------------------------------

StatementCompletion compile_export_default(CompileContext& ctx,
                                           const ast::ExportDefaultDeclaration& d) {
    ExecutableContext& ec = ctx.ec;
    const ast::ExportDefaultDeclarationKind& k = d.declaration;
    // Prepares the name "default" for an anonymous class or function. It must be called directly
    // before the value is compiled, since the name is in the result register and the next
    // instruction to write there would destroy it.
    auto name_default = [&] {
        ec.add_instruction_with_constant(I::StoreConstant, ctx.string_constant("default"));
        ctx.named_evaluation = NamedEvaluationName::InResultRegister;
    };
    if (k.tag == ast::ExportDefaultKindTag::FunctionDeclaration) {
        const ast::Function& f = *k.as<ast::Function>();
        if (!f.body) panic("ECMAScriptFunction cannot refer to a TypeScript function declaration");
        // An anonymous one is made and bound with the module's environment.
        if (!f.has_id) return StatementCompletion::normal_empty();
        NamedEvaluationName naming = ctx.named_evaluation;
        if (!f.has_id) {
            ec.add_instruction_with_constant(I::StoreConstant, ctx.string_constant("default"));
            naming = NamedEvaluationName::InResultRegister;
        }
        ctx.named_evaluation = NamedEvaluationName::None;
        const ast::Expression e{ET::FunctionExpression, const_cast<ast::Function*>(&f)};
        std::optional<FunctionExpressionRecord> record =
            ctx.function_compiler.compile(ctx.function_compiler.data, ctx, e);
        FunctionExpressionRecord r =
            record ? *record : function_record_from(function_kind_of(e), e, 0);
        if (f.has_id) r.name = ctx.string_constant(f.id.name.view());
        r.naming = naming;
        ec.add_instruction_with_function_expression(I::InstantiateOrdinaryFunctionExpression, r);
    } else if (k.tag == ast::ExportDefaultKindTag::ClassDeclaration) {
        const ast::Class& c = *k.as<ast::Class>();
        if (!c.has_id) name_default();
        if (compile_class_declaration(ctx, c))
            return StatementCompletion::abrupt_with(AbruptKind::Throw);
    } else if (uint8_t(k.tag) < 64) {
        const ast::Expression e{ET(uint8_t(k.tag)), k.node};
        if (e.tag == ET::V8IntrinsicExpression) {
            ctx.record_unsupported("V8 intrinsic expressions are not supported");
        } else {
            if (is_anonymous_function_definition(e)) name_default();
            const bool abrupt = compile_expression_value(ctx, e).is_abrupt();
            // compile_class clears the request itself, but for other expressions it has to be done
            // here.
            ctx.named_evaluation = NamedEvaluationName::None;
            if (abrupt) return StatementCompletion::abrupt_with(AbruptKind::Throw);
        }
    } else {
        unreachable_code();
    }
    // The paths that get here share this end, with the exported value in the result register. The
    // stars keep the name apart from any identifier of the script. An abrupt value returns
    // earlier, so the binding stays uninitialized.
    emit_named(ctx, I::ResolveBinding, "*default*");
    ec.push_opcode(I::InitializeReferencedBinding);
    return StatementCompletion::normal_computed();
}

StatementCompletion compile_export_named(CompileContext& ctx,
                                         const ast::ExportNamedDeclaration& d) {
    const ast::Declaration& decl = d.declaration;
    switch (decl.tag) {
        case ast::DeclarationTag::Absent:
        // An export list has nothing to run, and function declarations are bound when the
        // environment is set up, before statements execute. The TypeScript declarations have no
        // run-time effect.
        case ast::DeclarationTag::FunctionDeclaration:
        case ast::DeclarationTag::TSTypeAliasDeclaration:
        case ast::DeclarationTag::TSInterfaceDeclaration:
            return StatementCompletion::normal_empty();
        case ast::DeclarationTag::VariableDeclaration:
            return compile_variable_declaration(ctx, *decl.as<ast::VariableDeclaration>())
                       ? StatementCompletion::abrupt_with(AbruptKind::Throw)
                       : StatementCompletion::normal_empty();
        case ast::DeclarationTag::ClassDeclaration:
            return compile_class_declaration(ctx, *decl.as<ast::Class>())
                       ? StatementCompletion::abrupt_with(AbruptKind::Throw)
                       : StatementCompletion::normal_computed();
        default:
            unreachable_code();
    }
}

// Builds the same "#name" text that compile_class gives the private elements, so a use of the name
// elsewhere matches its definition.
Value private_description(CompileContext& ctx, const ast::PrivateIdentifier& name) {
    return description_of(ctx, name.name.view());
}

}  // namespace korva::bytecode
