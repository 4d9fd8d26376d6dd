// Function and class instantiation: arrow and ordinary function
// expressions with their names, class constructors written or default,
// and the private methods, accessors and fields of a class body.
#include <string>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/interpreter/vm_objects.h"
#include "korva/korva_vm/object/function_create.h"
#include "korva/korva_vm/object/function_records.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/property_key_conversion.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/heap/shapes.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/propagate/propagate.h"

namespace korva {

using bytecode::FunctionKind;
using bytecode::Instruction;
using bytecode::NamedEvaluationName;
using namespace vm_objects;

namespace {

ECMAScriptFunctionRecord& script_record(Agent& agent, Value function) {
    // The reference points into the heap's function table, so it should be used at once and not
    // kept across a step that creates functions. The value must be a script function: the tag is
    // not checked, and the index of another kind would select an unrelated record.
    return agent.heap.functions
        .ecmascript[HeapIndex<ECMAScriptFunctionKind>{function.heap_index()}];
}

[[gnu::always_inline]] inline const bytecode::FunctionExpressionRecord& function_entry(
    const Agent& agent, uint32_t executable, uint16_t index, bool arrow) {
    const bytecode::Executable& exe = executable_at(agent, executable);
    // The two tables are numbered separately, so the same index names different functions
    // depending on the arrow flag. Callers copy the entry they get and hold no reference into the
    // executable while they allocate or run script.
    const auto& table = arrow ? exe.arrow_function_expressions() : exe.function_expressions();
    if (index >= table.size()) panic("index out of bounds: the function table of an Executable");
    return table[index];
}

// The creation parameters of a table entry closing over the running
// context's environments.
[[gnu::always_inline]] inline FunctionCreationParams params_of(
    Agent& agent, const bytecode::FunctionExpressionRecord& record, EnvironmentIndex environment) {
    const ExecutionContext& context = script_context(agent);
    FunctionCreationParams params;
    params.environment = environment;
    params.private_environment = context.private_environment;
    params.explicit_private_environment = true;
    // Strictness is inherited: a function that is not strict by itself becomes so when the running
    // code is strict.
    params.strict = record.strict || context.strict == 1;
    params.parameter_count = record.expected_argument_count;
    params.executable = record.executable;
    params.kind = uint8_t(record.kind);
    // Both arrow kinds take their this value from the environment they close over rather than from
    // the call.
    params.lexical_this =
        record.kind == FunctionKind::Arrow || record.kind == FunctionKind::AsyncArrow;
    params.source_start = record.source_start;
    params.source_end = record.source_end;
    return params;
}

// The name value of an anonymous function: taken from the result register
// or read from the stack top.
Value name_value_of(Vm& vm, NamedEvaluationName naming) {
    // The register is emptied by the read, while a name on the stack stays in its place, since the
    // code here only looks at it and does not pop it.
    if (naming == NamedEvaluationName::InResultRegister) return take_result(vm);
    if (vm.stack.empty()) panic("Trying to pop from empty stack");
    return vm.stack.back();
}

// ToPropertyKey of a name value with the new function held in a root while
// the conversion may run script; answers the function again.
JsResult<PropertyKey> name_key_keeping(Agent& agent, Vm& vm, Value name, Value& function) {
    // A name that converts without script needs neither the root nor the parking, and the function
    // handle stays as it is.
    if (auto quick = try_to_property_key(agent, name)) return *quick;
    RootScope scope(agent);
    // The new function is reachable only through this root while the
    // definition may run script.
    [[maybe_unused]] ScopedValue held = ScopedValue::scope(agent, function);
    park_vm(agent, vm);
    auto key = to_property_key(agent, name);
    unpark_vm(agent, vm);
    // Read back before the outcome is known to the caller: a collection during the conversion may
    // have renumbered the function, which makes the old handle stale.
    function = held.get(agent);
    return key;
}

PropertyKey empty_name() {
    return PropertyKey{Value::empty_string()};
}

JsResult<> instantiate_arrow(Agent& agent, Vm& vm, uint32_t executable, uint16_t index) {
    const bytecode::FunctionExpressionRecord record =
        function_entry(agent, executable, index, true);
    const FunctionCreationParams params =
        params_of(agent, record, script_context(agent).lexical_environment);
    if (record.naming == NamedEvaluationName::None) {
        // The last argument is the constructor flag; an arrow function cannot be called with new.
        vm.result = named_function_create(agent, params, empty_name(), false);
        return {};
    }
    // The name may run script once the function is made.
    Value function = ordinary_function_create(agent, params);
    // When the conversion throws, the function just made is dropped and does not reach the result
    // register.
    KORVA_TRY(key, name_key_keeping(agent, vm, name_value_of(vm, record.naming), function));
    set_function_name(agent, function, *key, FunctionNamePrefix::None);
    vm.result = function;
    return {};
}

JsResult<> instantiate_function(Agent& agent, Vm& vm, uint32_t executable, uint16_t index) {
    const bytecode::FunctionExpressionRecord record =
        function_entry(agent, executable, index, false);
    EnvironmentIndex environment = script_context(agent).lexical_environment;
    PropertyKey key = empty_name();
    // Zero means there is no environment for the function's own name. The test after creation
    // relies on this to tell whether a binding is waiting for its value.
    uint32_t own_binding = 0;
    if (record.naming != NamedEvaluationName::None) {
        Value name = name_value_of(vm, record.naming);
        // Unlike in the arrow path, the name becomes a key before the function exists, so there is
        // no new function to hold while script runs.
        KORVA_TRY(converted, to_key_parked(agent, vm, name));
        key = *converted;
    } else if (!record.name.is_empty()) {
        key = PropertyKey::from_string(record.name);
        if (record.own_name_binding) {
            // The name is bound inside the body, immutable and not strict:
            // a sloppy assignment to it is ignored.
            own_binding = push_declarative_environment(agent, environment);
            // The environment and the function need each other: the function closes over the
            // environment, whose binding is to hold the function. The binding therefore starts
            // empty and is initialized once the function has been made.
            DeclarativeEnvironment::set_or_create_binding(
                agent, declarative_record(agent, own_binding),
                Binding{BindingKey::of(record.name), Value::empty(), 0, 0, 0});
            environment = EnvironmentIndex::declarative(own_binding);
        }
    }
    const bool generator =
        record.kind == FunctionKind::Generator || record.kind == FunctionKind::AsyncGenerator;
    // Generators and async functions cannot be called with new. Generators still get a prototype
    // object further down, the one that the generator objects they return inherit from.
    const bool constructor = !generator && record.kind != FunctionKind::AsyncFunction &&
                             record.kind != FunctionKind::AsyncArrow;
    const Value function =
        named_function_create(agent, params_of(agent, record, environment), key, constructor);
    if (generator)
        make_generator_prototype(agent, function, record.kind == FunctionKind::AsyncGenerator);
    if (own_binding != 0)
        DeclarativeEnvironment::initialize_binding(agent, own_binding, record.name, function);
    vm.result = function;
    return {};
}

// The class name: ToPropertyKey of the popped value (a computed key may
// run script).
JsResult<PropertyKey> class_name_key(Agent& agent, Vm& vm) {
    return to_key_parked(agent, vm, pop_value(vm));
}

Value class_parent(Vm& vm) {
    // The value popped here must be the parent, so the class name above it has to be gone already;
    // both callers convert the name first.
    Value parent = pop_value(vm);
    if (!parent.is_object())
        panic("internal error: entered unreachable code: a constructor parent that is no object");
    return parent;
}

void define_constructor_property(Agent& agent, Value prototype, Value constructor) {
    // The property is writable and configurable but not enumerable. The nested result can fail in
    // three ways, as a definition that needs script, one that throws and one that is refused, and
    // each ends in a panic because a class prototype is expected to accept its constructor.
    auto defined =
        Object::try_define_own_property(agent, prototype, intrinsic_key(agent, "constructor"),
                                        PropertyDescriptor::data(constructor, true, false, true));
    if (!defined || !*defined || !**defined)
        panic(
            "internal error: entered unreachable code: the class prototype refused its "
            "constructor");
}

JsResult<> class_define_constructor(Agent& agent, Vm& vm, uint32_t executable, ColdInstruction in) {
    const bool has_parent = boolean_operand(in.b());
    // From the top, the stack holds the class name, then the parent constructor if the operand
    // says there is one, then the prototype object. The first two are popped and the prototype
    // stays for the instructions that follow. The order of the reads here must match that layout.
    KORVA_TRY(key, class_name_key(agent, vm));
    const bytecode::FunctionExpressionRecord record =
        function_entry(agent, executable, in.a(), false);
    Value parent = has_parent ? class_parent(vm) : Value::empty();
    if (vm.stack.empty() || vm.stack.back().tag() != Tag::Object)
        panic("internal error: entered unreachable code: a class without its prototype object");
    const Value prototype = vm.stack.back();
    std::optional<Value> proto_parent = Object::internal_prototype(agent, prototype);
    // A prototype object that inherits from nothing, as in a class that extends null, makes the
    // class derived even when no parent constructor came with it.
    const bool derived = has_parent || !proto_parent;
    FunctionCreationParams params =
        params_of(agent, record, script_context(agent).lexical_environment);
    // The parent class becomes the prototype of the constructor function itself, which is where
    // prepare_inline_super_call later finds it. Without a parent the empty value leaves the choice
    // to ordinary_function_create.
    params.prototype = parent;
    const Value function = ordinary_function_create(agent, params);
    set_function_name(agent, function, *key, FunctionNamePrefix::None);
    // The false makes the constructor's "prototype" property read-only, as the language requires
    // for classes.
    make_constructor(agent, function, false, prototype);
    ECMAScriptFunctionRecord& f = script_record(agent, function);
    // Needed for super property lookups in the constructor, and copied by run_field_initializers
    // into the environment of the field code.
    f.home_object = prototype;
    // These numbers are read back when the class is constructed: with 3 there is no this object
    // until super(...) supplies one, with 2 it is made before the body runs.
    f.constructor_status = derived ? 3 : 2;
    define_constructor_property(agent, prototype, function);
    vm.result = function;
    return {};
}

JsResult<> class_define_default_constructor(Agent& agent, Vm& vm, uint32_t executable,
                                            uint16_t index) {
    // The stack is laid out as for a written constructor, with the name on top, then a parent if
    // the entry is derived, then the prototype, which stays. No entry of the function tables is
    // used: the result is a builtin constructor whose record carries what a later construct needs.
    KORVA_TRY(key, class_name_key(agent, vm));
    const bytecode::Executable& exe = executable_at(agent, executable);
    if (index >= exe.class_initializers().size())
        panic("index out of bounds: the class table of an Executable");
    // Copied, since several allocations follow before its last field is read.
    const bytecode::ClassInitializerRecord entry = exe.class_initializers()[index];
    const ExecutionContext& context = script_context(agent);
    const uint32_t realm = context.realm;
    // A base class has no parent on the stack, so nothing is popped for it and its constructor
    // inherits from the realm's Function.prototype.
    const Value parent =
        entry.derived ? class_parent(vm) : agent.heap.realms[RealmIndex{realm}].function_prototype;
    const Value prototype = object_on_top(vm);
    // The name as SetFunctionName would make it.
    Value name = key->value;
    // The key form is not always usable as a name. A class named by the number 12 has an integer
    // key, which to_value turns into a value; a symbol described as foo gives "[foo]", and one
    // without a description the empty string.
    if (key->tag() == Tag::Integer) {
        name = key->to_value(agent);
    } else if (key->tag() == Tag::Symbol) {
        Value description = agent.heap.symbols[SymbolIndex{key->value.heap_index()}].description;
        name = description.is_empty()
                   ? Value::empty_string()
                   : String::concat(
                         agent, String::concat(agent, String::from_str(agent, "["), description),
                         String::from_str(agent, "]"));
    }
    PropertyEntry entries[3];
    entries[0].key = length_key();
    entries[0].value = Value::integer(0);
    entries[0].writable = entries[0].enumerable = false;
    entries[1].key = name_key();
    entries[1].value = name;
    entries[1].writable = entries[1].enumerable = false;
    entries[2].key = intrinsic_key(agent, "prototype");
    entries[2].value = prototype;
    // Of the three properties only this one also clears configurable, so a class's "prototype" can
    // be neither deleted nor redefined, while its length and name are left open to that.
    entries[2].writable = entries[2].enumerable = entries[2].configurable = false;
    uint32_t shape = ObjectShape::get_shape_for_prototype(agent, parent);
    // The keys are added in the order of the array, so that each place in the shape belongs to the
    // entry with the same index. Reordering the entries means reordering both together, which the
    // shared loop takes care of. A failed allocation returns before any constructor record exists.
    for (const PropertyEntry& e : entries) {
        auto next = ObjectShape::add_property(agent, shape, e.key);
        if (!next) return fail(throw_allocation_error(agent, next.error()));
        shape = *next;
    }
    const uint32_t backing = OrdinaryObject::create_with_entries(agent, shape, entries);
    BuiltinConstructorFunctionRecord r;
    r.class_name = name;
    r.environment = context.lexical_environment;
    r.realm = realm;
    r.source_code = context.source_code;
    // The properties length, name and prototype live in this ordinary object; the record only
    // points to it.
    r.backing_object = backing;
    r.field_initializer = entry.field_initializers;
    r.prototype = prototype;
    // Kept so that field initializers run at a later construct can still resolve the private names
    // that were visible where the class was defined.
    r.private_environment = context.private_environment;
    r.derived = entry.derived ? 1 : 0;
    const ScriptOrModule script = running_script_or_module(agent);
    r.script_or_module_kind = script.kind;
    r.script_or_module = script.index;
    agent.add_allocated(kDefaultConstructorRecordBytes);
    // The function handle carries the one-based index of the record, which leaves 0 free to mean
    // none.
    const Value function = Value::heap(Tag::BuiltinConstructorFunction,
                                       agent.heap.functions.constructors.push(r).one_based);
    // The last link of the cycle: the constructor already refers to the prototype, and the
    // prototype can refer back only once the constructor has its index.
    define_constructor_property(agent, prototype, function);
    vm.result = function;
    return {};
}

// --- private elements ----------------------------------------------------------

PrivateEnvironmentRecord& private_environment_of(Agent& agent, std::string_view missing) {
    // Indices are one-based with 0 for no environment, so with three records the valid values are
    // 1 to 3 and a value equal to the size still passes. The reference answered points into the
    // heap's records; a caller that creates objects in between fetches it again.
    const uint32_t env = script_context(agent).private_environment;
    if (env == 0) panic(missing);
    auto& records = agent.heap.environments.private_environments;
    if (env > records.size()) panic("PrivateEnvironment did not match to any vector index");
    return records[HeapIndex<PrivateEnvironmentKind>{env}];
}

// Adds a description to the names: its name and whether it is new.
std::pair<uint32_t, bool> add_private_name(PrivateEnvironmentRecord& env, Value description) {
    // A name's number is first_name plus its position. With first_name 10 and the names a, b,
    // adding b again answers 11 and false, while adding c answers 12 and true. Names must
    // therefore not be removed or reordered once added. A repeated name is legitimate only for the
    // two halves of an accessor, which the callers check.
    for (size_t i = 0; i < env.names.size(); ++i)
        if (env.names[i].same_handle(description)) return {env.first_name + uint32_t(i), false};
    env.names.push_back(description);
    return {env.first_name + uint32_t(env.names.size() - 1), true};
}

// No instruction asks for the accessor kind directly: a getter or setter entry turns into it when
// its other half is defined. A lone getter, a lone setter and a method each keep their function in
// first; second is used only by an accessor, for its setter.
constexpr uint32_t kElementField = 0, kElementGetter = 1, kElementSetter = 2, kElementAccessor = 3,
                   kElementMethod = 4;

// Both initialize instructions answer this for a proxy before they ask for its private storage.
JsError proxy_private_error(Agent& agent) {
    return throw_exception_with_static_message(
        agent, ExceptionType::Error,
        "can't access private field or method: proxy private fields are not supported yet");
}

JsResult<> class_define_private_method(Agent& agent, Vm& vm, uint32_t executable,
                                       ColdInstruction in) {
    // The name arrives in the result register. The class constructor is on top of the stack with
    // the prototype just below it, and neither is popped.
    const Value description = take_result(vm);
    if (!description.is_string())
        panic("internal error: entered unreachable code: a private method without its name");
    const bytecode::FunctionExpressionRecord record =
        function_entry(agent, executable, in.a(), false);
    if (vm.stack.size() < 2) panic("assertion failed: vm.stack.len() >= 2");
    const uint16_t flags = in.b();
    // The flag bits are 1 for a getter, 2 for a setter and 4 for static, so 6 is a static setter
    // and 0 an ordinary instance method.
    const bool getter = flags & 1, setter = flags & 2, is_static = flags & 4;
    // The object the method belongs to, used for its super lookups: the constructor for a static
    // method, the prototype for an instance one.
    const Value home = is_static ? vm.stack.back() : vm.stack[vm.stack.size() - 2];
    if (!home.is_object())
        panic("internal error: entered unreachable code: a private method's home is no object");
    // Called for its check alone, so that a missing environment stops the definition before a
    // function is made. The record itself is fetched again after the function has been created,
    // because the reference might not survive that.
    private_environment_of(agent, "Expected PrivateEnvironment to be set");
    const Value function = ordinary_function_create(
        agent, params_of(agent, record, script_context(agent).lexical_environment));
    if (record.kind == FunctionKind::Generator || record.kind == FunctionKind::AsyncGenerator)
        make_generator_prototype(agent, function, record.kind == FunctionKind::AsyncGenerator);
    script_record(agent, function).home_object = home;
    set_function_name(agent, function, PropertyKey{description},
                      getter   ? FunctionNamePrefix::Get
                      : setter ? FunctionNamePrefix::Set
                               : FunctionNamePrefix::None);
    PrivateEnvironmentRecord& env =
        private_environment_of(agent, "Expected PrivateEnvironment to be set");
    const auto [name, added] = add_private_name(env, description);
    if (!is_static) {
        if (added) {
            // Nothing is put on an object yet. An instance method is only listed here, and
            // class_initialize_private_elements copies the list onto each instance.
            env.elements.push_back({getter   ? kElementGetter
                                    : setter ? kElementSetter
                                             : kElementMethod,
                                    name, function, Value::empty()});
            // Tested before the decrement, which would otherwise wrap. The second half of a getter
            // and setter pair brings no new name and so leaves both counters alone.
            if (env.unassigned == 0)
                panic("attempt to subtract with overflow: the unassigned private names");
            --env.unassigned;
            ++env.instance_methods;
            return {};
        }
        // The name was there before, so its entry must be the other half of an accessor. Any other
        // combination is a duplicate declaration, which should not have reached this point.
        for (PrivateElementRecord& e : env.elements) {
            if (e.name != name) continue;
            if (e.kind == kElementGetter && setter) {
                e.kind = kElementAccessor;
                e.second = function;
            } else if (e.kind == kElementSetter && getter) {
                e.kind = kElementAccessor;
                // The lone setter sits in first, so it has to move to second before the getter
                // takes its place; in the opposite order it would be lost.
                e.second = e.first;
                e.first = function;
            } else {
                panic("internal error: entered unreachable code: a private name declared twice");
            }
            return {};
        }
        panic("Didn't add PrivateName but couldn't find field definition");
    }
    // A static element has a single holder, the constructor, so it is not listed for instances but
    // defined on that object right away.
    if (added) {
        if (env.unassigned == 0)
            panic("attempt to subtract with overflow: the unassigned private names");
        --env.unassigned;
    }
    PropertyDescriptor d;
    if (getter) {
        d.get = function;
    } else if (setter) {
        d.set = function;
    } else {
        d.value = function;
        // Marks the method read-only, so that an assignment to it is refused. The descriptor
        // leaves the accessor fields unset.
        d.writable = 0;
    }
    d.enumerable = false;
    // It has to stay configurable: a static getter and setter arrive in two instructions, and the
    // second one adds its half to a property that already exists.
    d.configurable = true;
    RootScope scope(agent);
    // The new function is reachable only through this root while the
    // definition may run script.
    [[maybe_unused]] ScopedValue held = ScopedValue::scope(agent, function);
    park_vm(agent, vm);
    auto defined = define_property_or_throw(agent, home, private_name_key(name), d);
    unpark_vm(agent, vm);
    return defined;
}

// The ordinary storage that keeps an object's private elements.
uint32_t private_storage_of(Agent& agent, Value object) {
    return Object::create_backing_object(agent, object);
}

JsResult<> class_define_private_property(Agent& agent, Vm& vm, uint32_t executable,
                                         ColdInstruction in) {
    const Value description = constant_of(agent, executable, in.a());
    if (!description.is_string()) panic("Invalid identifier index: Value was not a String");
    const bool is_static = boolean_operand(in.b());
    PrivateEnvironmentRecord& env = private_environment_of(
        agent, "Attempted to define private property with no PrivateEnvironment");
    const auto [name, added] = add_private_name(env, description);
    // A field has no second half, so unlike for methods a name that is already listed means
    // malformed bytecode.
    if (!added) panic("assertion failed: added");
    if (!is_static) {
        // An instance field is recorded without a value. Its slot is made when
        // class_initialize_private_elements runs, and its value comes with
        // class_initialize_private_value.
        env.elements.push_back({kElementField, name, Value::empty(), Value::empty()});
        return {};
    }
    if (env.unassigned == 0)
        panic("attempt to subtract with overflow: the unassigned private names");
    --env.unassigned;
    ++env.static_fields;
    const Value constructor = object_on_top(vm);
    const uint32_t storage = private_storage_of(agent, constructor);
    // The static field gets its slot on the constructor now, with an empty value until its
    // initializer has been evaluated. class_initialize_private_value requires the slot to exist
    // already.
    auto pushed = PropertyStorage::push(agent, storage, constructor, private_name_key(name),
                                        Value::empty(), ElementDescriptor{});
    if (!pushed) return fail(throw_allocation_error(agent, pushed.error()));
    return {};
}

JsResult<> class_initialize_private_elements(Agent& agent, Vm& vm) {
    // The target is only read and stays on the stack, so the instructions that initialize the
    // single fields find the same object there.
    const Value target = object_on_top(vm);
    if (target.tag() == Tag::Proxy) return fail(proxy_private_error(agent));
    const uint32_t storage = private_storage_of(agent, target);
    const PrivateEnvironmentRecord& env =
        private_environment_of(agent, "Expected PrivateEnvironment to be set");
    if (env.elements.empty()) panic("index out of bounds: the private elements of a class");
    // Looking for the first name is enough, since the elements of a class are added together in
    // list order. The case arises when a parent constructor returns the same object for two
    // constructs of a derived class.
    if (OrdinaryObject::find_property(agent, storage, private_name_key(env.elements.front().name)))
        return fail(throw_exception_with_static_message(
            agent, ExceptionType::TypeError, "attempted to initialize private elements twice"));
    // A copy of the list, so that no reference into the heap's records is
    // held across the additions.
    const std::vector<PrivateElementRecord> elements = env.elements;
    for (const PrivateElementRecord& e : elements) {
        PropertyDescriptor d;
        d.enumerable = false;
        // Unlike in the static case, an accessor is already merged by now and both halves go in
        // with one descriptor, so the property can be locked at once.
        d.configurable = false;
        switch (e.kind) {
            case kElementField:
                // The undefined value serves only to get the descriptor of an ordinary data
                // property; it is replaced by an empty one before the slot is stored.
                d = PropertyDescriptor::data(Value::undefined(), true, true, true);
                break;
            case kElementGetter:
                d.get = e.first;
                break;
            case kElementSetter:
                d.set = e.first;
                break;
            case kElementAccessor:
                d.get = e.first;
                d.set = e.second;
                break;
            case kElementMethod:
                d.value = e.first;
                // A stored method is not writable, and class_initialize_private_value panics if it
                // is ever pointed at one.
                d.writable = 0;
                break;
            default:
                panic(
                    "internal error: entered unreachable code: a private element of an unknown "
                    "kind");
        }
        StoredProperty stored = descriptor_to_storage(d);
        // Empty rather than undefined, which keeps a field that has not been initialized apart
        // from one that was set to undefined.
        if (e.kind == kElementField) stored.value = Value::empty();
        // Pushed straight into the storage instead of through a property definition, so no script
        // can run between two elements.
        auto pushed = PropertyStorage::push(agent, storage, target, private_name_key(e.name),
                                            stored.value, stored.descriptor);
        if (!pushed) return fail(throw_allocation_error(agent, pushed.error()));
    }
    return {};
}

JsResult<> class_initialize_private_value(Agent& agent, Vm& vm, uint16_t offset) {
    const Value target = object_on_top(vm);
    // Taken before the proxy test, so the result register has given up the value even when the
    // instruction fails.
    const Value value = take_result(vm);
    if (target.tag() == Tag::Proxy) return fail(proxy_private_error(agent));
    const PrivateEnvironmentRecord& env = private_environment_of(
        agent, "Attempted to define private property with no PrivateEnvironment");
    // The operand is a position within the innermost private environment, not a name. With
    // first_name 10 and three names, offsets 0 to 2 are valid and stand for the names 10 to 12.
    if (offset >= env.names.size())
        panic("Attempted to get PrivateName outside the Private Environment's range");
    const uint32_t name = env.first_name + offset;
    const uint32_t storage = private_storage_of(agent, target);
    std::optional<uint32_t> slot =
        OrdinaryObject::find_property(agent, storage, private_name_key(name));
    const ElementsVector values =
        storage ? OrdinaryObject::values_vector(agent, storage) : ElementsVector{};
    std::optional<ElementDescriptor> descriptor;
    if (slot) descriptor = agent.heap.elements.slot_descriptor(values, *slot);
    // A slot without a descriptor passes as a plain writable one. A missing slot means the
    // elements were not added first; an accessor or a read-only slot means the offset names
    // something other than a field. None of these can come from well-formed bytecode, hence a
    // panic and not an exception.
    if (!slot || (descriptor && (descriptor->is_accessor() || !descriptor->writable())))
        panic(
            "assertion failed: "
            "target.get_or_create_backing_object(agent).property_storage().set_private_field_value("
            "agent,\n"
            "    private_name, offset, value)");
    // Written directly into the value array: the slot was made beforehand, so neither the shape
    // nor the descriptor changes.
    agent.heap.elements.get(values)[*slot] = value;
    return {};
}

}  // namespace

bool is_class_instruction(uint8_t op) {
    // This list and the switch in execute_class_instruction must name the same opcodes. One added
    // only here would be sent there and end in its panic.
    switch (Instruction(op)) {
        case Instruction::InstantiateArrowFunctionExpression:
        case Instruction::InstantiateOrdinaryFunctionExpression:
        case Instruction::ClassDefineConstructor:
        case Instruction::ClassDefineDefaultConstructor:
        case Instruction::ClassDefinePrivateMethod:
        case Instruction::ClassDefinePrivateProperty:
        case Instruction::ClassInitializePrivateElements:
        case Instruction::ClassInitializePrivateValue:
            return true;
        default:
            return false;
    }
}

JsResult<> execute_class_instruction(Agent& agent, Vm& vm, uint32_t executable,
                                     ColdInstruction in) {
    // Where the instruction takes an operand, the first one is an index or offset into a table,
    // whose range the called function checks. The whole instruction is passed on only where the
    // second operand matters too, as a flag or a set of bits.
    switch (Instruction(in.opcode)) {
        case Instruction::InstantiateArrowFunctionExpression:
            return instantiate_arrow(agent, vm, executable, in.a());
        case Instruction::InstantiateOrdinaryFunctionExpression:
            return instantiate_function(agent, vm, executable, in.a());
        case Instruction::ClassDefineConstructor:
            return class_define_constructor(agent, vm, executable, in);
        case Instruction::ClassDefineDefaultConstructor:
            return class_define_default_constructor(agent, vm, executable, in.a());
        case Instruction::ClassDefinePrivateMethod:
            return class_define_private_method(agent, vm, executable, in);
        case Instruction::ClassDefinePrivateProperty:
            return class_define_private_property(agent, vm, executable, in);
        case Instruction::ClassInitializePrivateElements:
            return class_initialize_private_elements(agent, vm);
        case Instruction::ClassInitializePrivateValue:
            return class_initialize_private_value(agent, vm, in.a());
        default:
            panic("internal error: entered unreachable code: not a class instruction");
    }
}

}  // namespace korva
