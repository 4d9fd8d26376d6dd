// Object literals (creation, computed keys, methods and accessors, the
// __proto__ member), spread and rest copies of data properties, the delete
// operator, the private `in` test, and the private and super references.
#include "korva/korva_vm/builtins/regexp_objects.h"
#include "korva/korva_vm/interpreter/vm_objects.h"

#include <array>
#include <vector>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/global_environment.h"
#include "korva/korva_vm/env/reference.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/shapes.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/interpreter/vm_operators.h"
#include "korva/korva_vm/object/data_properties.h"
#include "korva/korva_vm/object/function_create.h"
#include "korva/korva_vm/object/function_records.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/key_sets.h"
#include "korva/korva_vm/object/property_key_conversion.h"
#include "korva/korva_vm/object/prototypes.h"
#include "korva/korva_vm/object/set_failure.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/propagate/propagate.h"

namespace korva {

using bytecode::Instruction;

namespace vm_objects {

ExecutionContext& script_context(Agent& agent) {
    if (agent.execution_context_stack.empty()) panic("Agent is corrupted");
    // The entry is handed out by reference, so it is good only while this context stays on the
    // stack. The callers here read the fields they need before they create anything.
    ExecutionContext& context = agent.execution_context_stack.back();
    if (!context.runs_script()) panic("Agent is corrupted");
    return context;
}

// Emptying the register means a collection no longer finds the value through the Vm. A caller that
// goes on to run script must hold the value itself or, like object_define_property, read the
// register without taking from it.
Value take_result(Vm& vm) {
    if (!vm.result) panic("Expected result value to not be empty");
    Value v = *vm.result;
    vm.result.reset();
    return v;
}

Value pop_value(Vm& vm) {
    if (vm.stack.empty()) panic("Trying to pop from empty stack");
    Value v = vm.stack.back();
    vm.stack.pop_back();
    return v;
}

// The object stays on the stack because a literal is built by several instructions in turn, and
// each of them finds its target here.
Value object_on_top(const Vm& vm) {
    if (vm.stack.empty()) panic("Trying to pop from empty stack");
    if (!vm.stack.back().is_object())
        panic("internal error: entered unreachable code: no object on the stack");
    return vm.stack.back();
}

// The quick conversion runs no script and needs no parking. Only when it gives no answer is the Vm
// parked for to_property_key, which may call a toString or valueOf of the script. The Vm is
// unparked before the result is looked at, so a thrown error also leaves it unparked.
JsResult<PropertyKey> to_key_parked(Agent& agent, Vm& vm, Value value) {
    if (auto quick = try_to_property_key(agent, value)) return *quick;
    park_vm(agent, vm);
    auto key = to_property_key(agent, value);
    unpark_vm(agent, vm);
    return key;
}

Value constant_of(const Agent& agent, uint32_t executable, uint32_t index) {
    const bytecode::Executable& exe = executable_at(agent, executable);
    // An index equal to the table size is already out of range: with 4 constants the last good
    // index is 3. An Executable without code has no table at all and panics the same way.
    if (!exe.code || index >= exe.code->constants.size())
        panic("interpreter: constant index past the constant table");
    return exe.code->constants[index];
}

// The name number itself is the payload, so equal numbers give equal keys. The numbers come from
// resolve_private_identifier.
PropertyKey private_name_key(uint32_t name) {
    return PropertyKey{Value::heap(Tag(0x86), name)};
}

// An operand of 2 or more panics instead of counting as true, so a wrongly encoded instruction
// shows up at once.
bool boolean_operand(uint16_t operand) {
    if (operand > 1) panic("Second argument was not a boolean");
    return operand == 1;
}

}  // namespace vm_objects

using namespace vm_objects;

namespace {

JsError type_error(Agent& agent, std::string_view text) {
    return throw_exception_with_static_message(agent, ExceptionType::TypeError, text);
}

// --- object literals ------------------------------------------------------------

void object_create_with_shape(Agent& agent, Vm& vm, uint32_t executable, uint16_t index) {
    const bytecode::Executable& exe = executable_at(agent, executable);
    if (index >= exe.shapes.size()) panic("index out of bounds: the shape table of an Executable");
    const uint32_t shape = exe.shapes[index];
    // The key count of the shape says how many values the literal takes. For {a: 1, b: 2} with 5
    // values on the stack, n is 2 and base is 3, so the values at 3 and 4 fill the properties in
    // the order they were pushed.
    const uint32_t n = agent.heap.shapes[shape].key_count;
    // The test must come before the subtraction below: both sizes are unsigned, and a count larger
    // than the stack would wrap to a huge base.
    if (n > vm.stack.size())
        panic("attempt to subtract with overflow: a literal of more values than the stack holds");
    const size_t base = vm.stack.size() - n;
    // The span reads the values in place, so they are still on the stack while the object is
    // allocated. They are dropped only afterwards.
    const uint32_t object = OrdinaryObject::create_with_values(
        agent, shape, std::span<const Value>(vm.stack.data() + base, n));
    // Only drops values, so no growing path is laid out.
    vm.stack.erase(vm.stack.begin() + ptrdiff_t(base), vm.stack.end());
    // The finished object goes to the result register, while ObjectCreate pushes its object on the
    // stack for the definitions that follow.
    vm.result = OrdinaryObject::value_of(object);
}

// Handles a member such as [k]: v. The key lies on the stack above the object, so it has to be
// popped before object_on_top can find the target.
JsResult<> object_define_property(Agent& agent, Vm& vm) {
    KORVA_TRY(key, to_key_parked(agent, vm, pop_value(vm)));
    // The value stays in the result register, where a collection sees it,
    // until the definition is done.
    if (!vm.result) panic("Expected result value to not be empty");
    // The object and the value are read only after the key conversion, which may have run script
    // and a collection. Handles copied before it could be out of date.
    const Value object = object_on_top(vm);
    const Value value = *vm.result;
    park_vm(agent, vm);
    auto defined = create_data_property_or_throw(agent, object, *key, value);
    unpark_vm(agent, vm);
    // The register is emptied whether the definition worked or threw. The error, if there is one,
    // travels in `defined`.
    vm.result.reset();
    return defined;
}

// The form picks the name prefix and the descriptor fields in object_define_member: a method
// becomes a data property, a getter or setter one half of an accessor.
enum class MemberForm : uint8_t { Method, Getter, Setter };

// Creates the function of a method, getter or setter and defines it on the literal under the
// popped key. Operand a is the index into the function table of the Executable, operand b the
// enumerable flag. The literal stays on the stack for the next member.
JsResult<> object_define_member(Agent& agent, Vm& vm, uint32_t executable, ColdInstruction in,
                                MemberForm form) {
    const bool enumerable = boolean_operand(in.b());
    KORVA_TRY(key, to_key_parked(agent, vm, pop_value(vm)));
    // Read after the key conversion for the same reason as in object_define_property. The same
    // object serves as the target of the definition and as the home object of the function.
    const Value home = object_on_top(vm);
    const ExecutionContext& context = script_context(agent);
    const bytecode::Executable& exe = executable_at(agent, executable);
    if (in.a() >= exe.function_expressions().size())
        panic("index out of bounds: the function table of an Executable");
    const bytecode::FunctionExpressionRecord& record = exe.function_expressions()[in.a()];
    FunctionCreationParams params;
    params.environment = context.lexical_environment;
    params.private_environment = context.private_environment;
    params.explicit_private_environment = true;
    // Strictness is inherited: a function without its own strict record is still strict when the
    // code around it is.
    params.strict = record.strict || context.strict == 1;
    params.parameter_count = record.expected_argument_count;
    params.executable = record.executable;
    params.kind = uint8_t(record.kind);
    params.source_start = record.source_start;
    params.source_end = record.source_end;
    const Value function = ordinary_function_create(agent, params);
    // make_super_reference reads this field later. In {m() { return super.x; }} the lookup of x
    // starts at the prototype of this literal, whatever object m is called on.
    agent.heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{function.heap_index()}]
        .home_object = home;
    // The prefix becomes part of the function's name, so the getter in {get x() {}} is named "get
    // x" while a method x is plainly "x".
    const FunctionNamePrefix prefix = form == MemberForm::Getter   ? FunctionNamePrefix::Get
                                      : form == MemberForm::Setter ? FunctionNamePrefix::Set
                                                                   : FunctionNamePrefix::None;
    set_function_name(agent, function, *key, prefix);
    // Generator methods need a prototype object for the generators they return. Getters and
    // setters cannot be generators, so only the method form is tested.
    if (form == MemberForm::Method && (record.kind == bytecode::FunctionKind::Generator ||
                                       record.kind == bytecode::FunctionKind::AsyncGenerator))
        make_generator_prototype(agent, function,
                                 record.kind == bytecode::FunctionKind::AsyncGenerator);
    PropertyDescriptor d;
    // Only the fields of the chosen form are set. A descriptor with both a value and a getter or
    // setter would be invalid, and leaving out the other accessor half lets {get x() {}, set x(v)
    // {}} end as one property with both.
    switch (form) {
        case MemberForm::Method:
            d.value = function;
            d.writable = 1;
            break;
        case MemberForm::Getter:
            d.get = function;
            break;
        case MemberForm::Setter:
            d.set = function;
            break;
    }
    d.enumerable = enumerable;
    d.configurable = true;
    RootScope scope(agent);
    // The new function is reachable only through this root while the
    // definition may run script.
    [[maybe_unused]] ScopedValue held = ScopedValue::scope(agent, function);
    park_vm(agent, vm);
    auto defined = define_property_or_throw(agent, home, *key, d);
    unpark_vm(agent, vm);
    return defined;
}

// Handles the __proto__: v member. The value stays in the result register and the literal on the
// stack while the prototype is changed.
JsResult<> object_set_prototype(Agent& agent, Vm& vm) {
    if (!vm.result) panic("Expected result value to not be empty");
    const Value value = *vm.result;
    const Value object = object_on_top(vm);
    // Left empty, this stands for a null prototype, so __proto__: null reaches the call below
    // without a value.
    std::optional<Value> prototype;
    if (value.is_object()) {
        prototype = value;
    } else if (!value.is_null()) {
        // A value that is neither an object nor null is ignored: {__proto__: 5} keeps the
        // prototype it was created with. The value is still consumed, so the register ends up
        // empty on this path too.
        vm.result.reset();
        return {};
    }
    park_vm(agent, vm);
    auto set = internal_set_prototype_of(agent, object, prototype);
    unpark_vm(agent, vm);
    vm.result.reset();
    // Only a thrown error is passed on. The answer of the operation itself is not turned into an
    // exception.
    KORVA_RETURN_IF_ERROR(set);
    return {};
}

// --- copies of data properties -------------------------------------------------

JsResult<> copy_into_literal(Agent& agent, Vm& vm) {
    if (!vm.result) panic("Expected result value to not be empty");
    // The test is for the exact Object tag and so is narrower than is_object(): the target of a
    // spread is the literal under construction, not an array or a function.
    if (vm.stack.empty() || vm.stack.back().tag() != Tag::Object)
        panic(
            "internal error: entered unreachable code: a spread into something that is not an "
            "ordinary object");
    const Value source = *vm.result;
    const Value target = vm.stack.back();
    // Getters of the source may run during the copy. The source waits in the result register and
    // the target on the stack until the copy is over, and only then is the register cleared.
    park_vm(agent, vm);
    auto copied = copy_data_properties(agent, target, source);
    unpark_vm(agent, vm);
    vm.result.reset();
    return copied;
}

// Builds the rest object of a pattern. For ({a, b, ...rest} = o) the count is 2: two references
// come off the reference stack, their names go into the excluded set, and the other properties of
// o are copied into a new object.
JsResult<> copy_into_rest_object(Agent& agent, Vm& vm, uint16_t excluded_count) {
    if (!vm.result || !vm.result->is_object())
        panic("internal error: entered unreachable code: an object rest without its source object");
    if (vm.reference) panic("assertion failed: vm.reference.is_none()");
    PropertyKeySet excluded(excluded_count);
    for (uint16_t i = 0; i < excluded_count; ++i) {
        if (vm.reference_stack.empty()) panic("Trying to pop from empty reference stack");
        Reference r = vm.reference_stack.back();
        vm.reference_stack.pop_back();
        // Only references whose name is already a property key are accepted. The expression kinds
        // still carry an unconverted value, which could not be compared with the keys of the
        // source, so they panic.
        switch (r.kind) {
            case ReferenceKind::Property:
            case ReferenceKind::PropertyStrict:
            case ReferenceKind::Super:
            case ReferenceKind::SuperStrict:
                excluded.insert(agent, PropertyKey{r.name});
                break;
            default:
                panic(std::string(r.kind_name()));
        }
    }
    const Value source = *vm.result;
    park_vm(agent, vm);
    // The excluded keys move into a scoped set because the copy may run getters of the source and
    // with them a collection.
    auto made = copy_data_properties_into_object(
        agent, source, ScopedPropertyKeySet::make(agent, std::move(excluded)));
    unpark_vm(agent, vm);
    KORVA_RETURN_IF_ERROR(made);
    // The new object takes the place of the source in the result register.
    vm.result = *made;
    return {};
}

// --- delete ------------------------------------------------------------------------

// DeleteBinding of the environment that binds the name.
JsResult<bool> delete_binding(Agent& agent, EnvironmentIndex env, Value name) {
    switch (env.kind) {
        case EnvironmentKind::Declarative:
            return DeclarativeEnvironment::delete_binding(agent, env.index, name);
        // A function environment keeps its names in a declarative record of its own, so the
        // deletion is passed on to that record.
        case EnvironmentKind::Function:
            return DeclarativeEnvironment::delete_binding(
                agent, function_record(agent, env.index).declarative, name);
        case EnvironmentKind::Module:
            // Module bindings cannot be deleted. This is an ordinary false answer and not an
            // error.
            return false;
        case EnvironmentKind::Object:
            return ObjectEnvironment::delete_binding(agent, env.index, name);
        case EnvironmentKind::Global:
            return GlobalEnvironment::delete_binding(agent, env.index, name);
        default:
            panic("internal error: entered unreachable code: delete through a private environment");
    }
}

// Evaluates delete on the reference in the register and leaves a boolean in the result. The
// reference is taken out first and put back only for the stretches in which script may run.
JsResult<> delete_operator(Agent& agent, Vm& vm) {
    if (!vm.reference) panic("Expected reference to not be empty");
    Reference reference = *vm.reference;
    vm.reference.reset();
    // plain_kind() folds the strict variants into their plain kinds, so each case covers both.
    // Strictness matters only at the end, where reference.strict() is asked.
    switch (reference.plain_kind()) {
        case ReferenceKind::Unresolvable:
            // Deleting a name that is bound nowhere succeeds: there is nothing left to remove.
            vm.result = Value::boolean(true);
            return {};
        case ReferenceKind::Super:
        case ReferenceKind::SuperExpression:
            // Thrown before any key is converted, so in delete super[k] the toString of k does not
            // run.
            return fail(throw_exception_with_static_message(agent, ExceptionType::ReferenceError,
                                                            "Invalid delete involving 'super'."));
        case ReferenceKind::Variable: {
            // The reference waits in its register, where a collection
            // rewrites its name, while the environment may run script.
            vm.reference = reference;
            park_vm(agent, vm);
            auto deleted = delete_binding(agent, reference.environment, reference.name);
            unpark_vm(agent, vm);
            vm.reference.reset();
            KORVA_RETURN_IF_ERROR(deleted);
            vm.result = Value::boolean(*deleted);
            return {};
        }
        case ReferenceKind::Property:
        case ReferenceKind::PropertyExpression:
            break;
        default:
            panic(
                "internal error: entered unreachable code: delete of a reference of another kind");
    }
    // The base is converted before the key. In delete null[k] the TypeError for null therefore
    // comes first and k is left alone.
    KORVA_TRY(base, to_object(agent, reference.base));
    reference.base = *base;
    PropertyKey key{reference.name};
    if (reference.plain_kind() == ReferenceKind::PropertyExpression) {
        // While the key conversion may run script, the register holds the reference so that a
        // collection can update its base. The local copy is then refreshed from it, and the
        // register is cleared before the error check so that it is empty on both outcomes.
        vm.reference = reference;
        auto converted = to_key_parked(agent, vm, reference.name);
        reference = *vm.reference;
        vm.reference.reset();
        KORVA_RETURN_IF_ERROR(converted);
        key = *converted;
    }
    JsResult<bool> deleted = false;
    // The quick path answers when no script can be involved. Otherwise the Vm is parked, since a
    // proxy's deleteProperty trap, for example, is script code.
    if (auto quick = Object::try_delete(agent, reference.base, key)) {
        deleted = *quick;
    } else {
        park_vm(agent, vm);
        deleted = Object::internal_delete(agent, reference.base, key);
        unpark_vm(agent, vm);
    }
    KORVA_RETURN_IF_ERROR(deleted);
    // A refused deletion, such as of a property of a frozen object, throws in strict code and
    // yields false elsewhere.
    if (!*deleted && reference.strict()) return fail(type_error(agent, "Cannot delete property"));
    vm.result = Value::boolean(*deleted);
    return {};
}

// --- private names -------------------------------------------------------------

JsResult<> has_private_element(Agent& agent, Vm& vm) {
    // The reference comes from make_private_reference, which always makes it strict and gives it a
    // private-name key. Anything else in the register panics.
    if (!vm.reference || vm.reference->kind != ReferenceKind::PropertyStrict ||
        !is_private_name_key(PropertyKey{vm.reference->name}))
        panic(
            "internal error: entered unreachable code: a private in test without its private "
            "reference");
    const Reference reference = *vm.reference;
    vm.reference.reset();
    // For #x in 5 the base is 5, and the TypeError names its type: "... should be an object, got
    // number".
    if (!reference.base.is_object()) return fail(in_requires_object_error(agent, reference.base));
    vm.result = Value::boolean(
        private_element_find(agent, reference.base, PropertyKey{reference.name}).has_value());
    return {};
}

// The private name of a description, looked up from the running private
// environment outwards.
uint32_t resolve_private_identifier(Agent& agent, uint32_t env, Value description) {
    auto& records = agent.heap.environments.private_environments;
    for (;;) {
        // Index 0 marks the end of the chain. Getting there means that no enclosing class declares
        // the name.
        if (env == 0) panic("outerPrivateEnv is null");
        // Indices count from 1, so an index equal to the number of records is the last valid one.
        if (env > records.size()) panic("PrivateEnvironment did not match to any vector index");
        const PrivateEnvironmentRecord& record = records[HeapIndex<PrivateEnvironmentKind>{env}];
        // The names of one class are numbered in a row: with first_name 10, the third description
        // has the number 12. Descriptions are compared by handle, not by their text.
        for (size_t i = 0; i < record.names.size(); ++i)
            if (record.names[i].same_handle(description)) return record.first_name + uint32_t(i);
        // The outer environment is searched only after the inner one has failed, so a #x of an
        // inner class hides the #x of the class around it.
        env = record.outer;
    }
}

// Turns obj.#x into a reference: obj is taken from the result register, and the constant at the
// index is the description of #x. No script runs here, so nothing is parked.
void make_private_reference(Agent& agent, Vm& vm, uint32_t executable, uint16_t index) {
    const Value description = constant_of(agent, executable, index);
    if (!description.is_string()) panic("Invalid identifier index: Value was not a String");
    const Value base = take_result(vm);
    const uint32_t env = script_context(agent).private_environment;
    if (env == 0) panic("Attempted to make private reference in non-class environment");
    const uint32_t name = resolve_private_identifier(agent, env, description);
    vm.reference = Reference::property(base, private_name_key(name), true);
}

// --- super references --------------------------------------------------------

JsResult<> make_super_reference(Agent& agent, Vm& vm, uint32_t executable, ColdInstruction in,
                                bool expression_key) {
    const EnvironmentIndex env = get_this_environment(agent);
    // The this value is fetched before the key is taken. In a derived constructor that has not yet
    // called super(), this is where super.x throws.
    KORVA_TRY(this_value, get_this_binding(agent, env));
    Value key = Value::empty();
    if (expression_key) {
        // For super[k] the key is stored unconverted, and the kind of the reference made below
        // records that the conversion is still due.
        key = take_result(vm);
    } else {
        key = constant_of(agent, executable, in.a());
        if (key.is_string()) key = PropertyKey::from_string(key).value;
    }
    const bool strict = script_context(agent).strict == 1;
    // The home object stays empty when the environment is not a function's or its function is not
    // an ECMAScript function. The check further down turns that into the SyntaxError.
    Value home = Value::empty();
    if (env.kind == EnvironmentKind::Function) {
        const FunctionEnvironmentRecord& record = function_record(agent, env.index);
        // A class element environment keeps its home object where the new
        // target would be.
        if (record.override_flag || record.class_element_environment) {
            home = record.new_target;
        } else if (record.function.tag() == Tag::ECMAScriptFunction) {
            home = agent.heap.functions
                       .ecmascript[HeapIndex<ECMAScriptFunctionKind>{record.function.heap_index()}]
                       .home_object;
        }
    }
    if (home.is_empty() || !home.is_object())
        return fail(throw_exception_with_static_message(
            agent, ExceptionType::SyntaxError, "new.target or super is not available here"));
    // The Vm is not parked here, so the prototype must be readable without running script. A home
    // object that cannot offer that panics.
    auto prototype = try_get_prototype_of(agent, home);
    if (!prototype) panic("GetSuperBase of a home object whose prototype needs script");
    // The shape's "no prototype" marker is null to script.
    const Value base = prototype->is_object() ? *prototype : Value::null();
    // The base is where the lookup starts and the this value is the receiver. A getter found
    // through super.x therefore sees the current object and not the prototype that holds it.
    vm.reference = expression_key
                       ? Reference::super_expression(base, key, *this_value, strict)
                       : Reference::super_property(base, PropertyKey{key}, *this_value, strict);
    return {};
}

}  // namespace

// This list and the two execute functions below must agree. An opcode accepted here but handled by
// neither ends in the panic of execute_other_object_instruction.
bool is_object_instruction(uint8_t op) {
    switch (Instruction(op)) {
        case Instruction::ObjectCreate:
        case Instruction::InstantiateRegExpLiteral:
        case Instruction::ObjectCreateWithShape:
        case Instruction::ObjectDefineProperty:
        case Instruction::ObjectDefineMethod:
        case Instruction::ObjectDefineGetter:
        case Instruction::ObjectDefineSetter:
        case Instruction::ObjectSetPrototype:
        case Instruction::CopyDataProperties:
        case Instruction::CopyDataPropertiesIntoObject:
        case Instruction::Delete:
        case Instruction::HasPrivateElement:
        case Instruction::MakePrivateReference:
        case Instruction::MakeSuperPropertyReferenceWithExpressionKey:
        case Instruction::MakeSuperPropertyReferenceWithIdentifierKey:
            return true;
        default:
            return false;
    }
}

namespace {

// The object instructions other than a literal made whole from the stack.
[[gnu::noinline]] JsResult<> execute_other_object_instruction(Agent& agent, Vm& vm,
                                                              uint32_t executable,
                                                              ColdInstruction in) {
    switch (Instruction(in.opcode)) {
        case Instruction::ObjectCreate: {
            // The prototype comes from the current realm, so a literal evaluated in another realm
            // gets that realm's Object.prototype.
            const Value prototype =
                agent.heap.realms[RealmIndex{current_realm(agent)}].object_prototype;
            // The empty object goes on the stack, where the define, spread and __proto__
            // instructions look for it.
            vm.stack.push_back(OrdinaryObject::value_of(create_empty_object(agent, prototype)));
            return {};
        }
        case Instruction::InstantiateRegExpLiteral: {
            // The register holds the template made for the literal. Each evaluation replaces it
            // with a new object, so a /a/ inside a loop does not share its lastIndex between
            // rounds.
            if (!vm.result || vm.result->tag() != Tag::RegExp)
                panic("a RegExp literal without its template");
            JsResult<Value> made = regexp_create_literal(agent, *vm.result);
            KORVA_RETURN_IF_ERROR(made);
            vm.result = *made;
            return {};
        }
        case Instruction::ObjectDefineProperty:
            return object_define_property(agent, vm);
        case Instruction::ObjectDefineMethod:
            return object_define_member(agent, vm, executable, in, MemberForm::Method);
        case Instruction::ObjectDefineGetter:
            return object_define_member(agent, vm, executable, in, MemberForm::Getter);
        case Instruction::ObjectDefineSetter:
            return object_define_member(agent, vm, executable, in, MemberForm::Setter);
        case Instruction::ObjectSetPrototype:
            return object_set_prototype(agent, vm);
        case Instruction::CopyDataProperties:
            return copy_into_literal(agent, vm);
        case Instruction::CopyDataPropertiesIntoObject:
            // Operand a is the number of excluded names to take off the reference stack.
            return copy_into_rest_object(agent, vm, in.a());
        case Instruction::Delete:
            return delete_operator(agent, vm);
        case Instruction::HasPrivateElement:
            return has_private_element(agent, vm);
        case Instruction::MakePrivateReference:
            // This step cannot throw into script: it either sets the reference register or panics,
            // so an empty success is returned for it.
            make_private_reference(agent, vm, executable, in.a());
            return {};
        case Instruction::MakeSuperPropertyReferenceWithExpressionKey:
            return make_super_reference(agent, vm, executable, in, true);
        case Instruction::MakeSuperPropertyReferenceWithIdentifierKey:
            return make_super_reference(agent, vm, executable, in, false);
        default:
            panic("internal error: entered unreachable code: not an object instruction");
    }
}

}  // namespace

// Expects an opcode that is_object_instruction accepts. The operands are on the Vm's stack and in
// its registers, and an error comes back as the JsResult.
KORVA_ARGUMENTS_IN_REGISTERS JsResult<> execute_object_instruction(Agent& agent, Vm& vm,
                                                                   uint32_t executable,
                                                                   ColdInstruction in) {
    // The literal made whole, the most common of them, is tested first so
    // that it does not pay for the frame the other instructions need.
    if (Instruction(in.opcode) == Instruction::ObjectCreateWithShape) [[likely]] {
        object_create_with_shape(agent, vm, executable, in.a());
        return {};
    }
    return execute_other_object_instruction(agent, vm, executable, in);
}

}  // namespace korva
