/*
 * Lets engine code run against an Agent whose two operation tables point at the functions below.
 * EngineFixture installs the tables, builds a realm and pushes a script context; after that the
 * engine reaches properties through object_model() and code through interpreter_double(). Reads
 * and writes share `lookup`, and the `try_` forms answer break (nullopt) where the full form could
 * call an accessor. Executables live in a FakeInterpreter found through one static pointer, so
 * only one fixture may be alive at a time.
 */
#pragma once
// Small stand-ins for the object model and the interpreter, for the tests
// of environments, calls and promise jobs: ordinary objects through the
// heap's property storage (accessors call their functions), and Executables
// whose "code" is a C++ function.
#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/global_environment.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/interpreter/interpreter_operations.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/propagate/propagate.h"

namespace korva::testing_doubles {

inline PropertyKey key(Agent& agent, std::string_view name) {
    return PropertyKey{String::from_str(agent, name)};
}
inline Value name(Agent& agent, std::string_view text) {
    return String::from_str(agent, text);
}

// --- the object model double ---------------------------------------------------

inline std::optional<Value> prototype_of(Agent& agent, Value object) {
    // Only values tagged Object are handled, so a function value counts as having no prototype
    // here.
    if (object.tag() != Tag::Object) return std::nullopt;
    const OrdinaryObject& o = OrdinaryObject::record(agent, object.heap_index());
    // The prototype is stored in the object's shape, not in its own record.
    Value p = agent.heap.shapes[o.shape].prototype;
    if (!p.is_object()) return std::nullopt;
    return p;
}

// The holder and stored property of `key` on the chain.
inline std::optional<std::pair<Value, StoredProperty>> lookup(Agent& agent, Value object,
                                                              PropertyKey k) {
    // The nearest holder wins, so an own property hides an inherited one. The walk ends at a null
    // prototype or at the first value not tagged Object, whose properties are not examined.
    for (std::optional<Value> at = object; at; at = prototype_of(agent, *at)) {
        if (at->tag() != Tag::Object) return std::nullopt;
        if (auto p = OrdinaryObject::get_own_property(agent, at->heap_index(), k))
            return std::make_pair(*at, *p);
    }
    return std::nullopt;
}

inline JsResult<bool> has_property(Agent& agent, Value object, PropertyKey k) {
    return lookup(agent, object, k).has_value();
}
// Looking a property up runs no script here, so this form never answers break. The cache handle is
// ignored.
inline std::optional<JsResult<bool>> try_has_property(Agent& agent, Value object, PropertyKey k,
                                                      uint32_t) {
    return has_property(agent, object, k);
}

// A getter is called with `receiver` as its this value, not with the object that holds the
// property. An accessor without a getter reads as undefined, like a missing property.
inline JsResult<Value> get(Agent& agent, Value object, PropertyKey k, Value receiver) {
    auto found = lookup(agent, object, k);
    if (!found) return Value::undefined();
    const StoredProperty& p = found->second;
    if (p.descriptor.is_accessor()) {
        if (p.descriptor.getter.is_empty()) return Value::undefined();
        return call_value(agent, p.descriptor.getter, receiver, {});
    }
    return p.value;
}
inline std::optional<JsResult<Value>> try_get(Agent& agent, Value object, PropertyKey k,
                                              Value receiver, uint32_t) {
    auto found = lookup(agent, object, k);
    // Any accessor is a break, even one without a getter, so the call inside `get` is never
    // reached from here.
    if (found && found->second.descriptor.is_accessor()) return std::nullopt;
    return get(agent, object, k, receiver);
}

// The property found on the chain decides whether the write is allowed, but the write itself goes
// to `receiver`. A refused write answers false and throws nothing; an error from a setter is
// passed on.
inline JsResult<bool> set(Agent& agent, Value object, PropertyKey k, Value value, Value receiver) {
    auto found = lookup(agent, object, k);
    if (found && found->second.descriptor.is_accessor()) {
        if (found->second.descriptor.setter.is_empty()) return false;
        Value arg = value;
        auto r =
            call_value(agent, found->second.descriptor.setter, receiver, std::span<Value>(&arg, 1));
        KORVA_RETURN_IF_ERROR(r);
        return true;
    }
    // This also applies to an inherited property: a read-only `x` on the prototype stops an
    // assignment from creating an own `x`.
    if (found && !found->second.descriptor.writable()) return false;
    if (receiver.tag() != Tag::Object) return false;
    uint32_t target = receiver.heap_index();
    // Enumerable and configurable are carried over, so assigning to a hidden property leaves it
    // hidden. When object and receiver are the same, the check above has already shown the
    // property to be writable, so passing true changes nothing.
    if (auto own = OrdinaryObject::get_own_property(agent, target, k)) {
        PropertyDescriptor d = PropertyDescriptor::data(value, true, own->descriptor.enumerable(),
                                                        own->descriptor.configurable());
        return PropertyStorage::set(agent, target, receiver, k, d).has_value();
    }
    // Reached when the receiver has no own property of this key; the new one gets all three
    // attributes. A storage result without a value becomes false, not an error.
    if (!OrdinaryObject::is_extensible(agent, target)) return false;
    return PropertyStorage::set(agent, target, receiver, k,
                                PropertyDescriptor::data(value, true, true, true))
        .has_value();
}
// Breaks on any accessor before the setter could run, matching `try_get`.
inline std::optional<JsResult<bool>> try_set(Agent& agent, Value object, PropertyKey k, Value value,
                                             Value receiver, uint32_t) {
    auto found = lookup(agent, object, k);
    if (found && found->second.descriptor.is_accessor()) return std::nullopt;
    return set(agent, object, k, value, receiver);
}

// The heap index is used without looking at the tag, so the object must be an ordinary one.
inline JsResult<std::optional<PropertyDescriptor>> get_own_property(Agent& agent, Value object,
                                                                    PropertyKey k) {
    auto p = OrdinaryObject::get_own_property(agent, object.heap_index(), k);
    if (!p) return std::optional<PropertyDescriptor>();
    PropertyDescriptor d;
    d.enumerable = p->descriptor.enumerable();
    d.configurable = p->descriptor.configurable();
    if (p->descriptor.is_accessor()) {
        // An absent accessor half is stored as empty but reported as undefined, because in a
        // descriptor empty means that the field was not given.
        d.get = p->descriptor.getter.is_empty() ? Value::undefined() : p->descriptor.getter;
        d.set = p->descriptor.setter.is_empty() ? Value::undefined() : p->descriptor.setter;
    } else {
        d.value = p->value;
        d.writable = p->descriptor.writable() ? 1 : 0;
    }
    return std::optional<PropertyDescriptor>(d);
}

// A `writable` of 2 means that the descriptor does not mention it. Together with an empty getter
// and setter, that marks a descriptor that may carry just a value.
inline JsResult<bool> define_own_property(Agent& agent, Value object, PropertyKey k,
                                          const PropertyDescriptor& d) {
    uint32_t target = object.heap_index();
    PropertyDescriptor complete = d;
    if (auto own = OrdinaryObject::get_own_property(agent, target, k)) {
        if (!own->descriptor.configurable()) {
            // On a non-configurable property, a descriptor of this form replaces the value and
            // takes writable and enumerable from the existing property. For example, a writable,
            // non-enumerable property keeps both attributes.
            if (d.writable == 2 && d.get.is_empty() && d.set.is_empty()) {
                complete = PropertyDescriptor::data(d.value, own->descriptor.writable(),
                                                    own->descriptor.enumerable(), false);
            } else if (d.configurable) {
                return false;
            }
        }
    } else if (!OrdinaryObject::is_extensible(agent, target)) {
        return false;
    }
    // A data property whose descriptor leaves writable open is stored as read-only. The branch
    // above has already filled the attribute in, and accessors are kept out by the getter and
    // setter tests.
    if (complete.writable == 2 && complete.get.is_empty() && complete.set.is_empty())
        complete.writable = 0;
    return PropertyStorage::set(agent, target, object, k, complete).has_value();
}

inline JsResult<bool> delete_property(Agent& agent, Value object, PropertyKey k) {
    return ordinary_delete(agent, object, object.heap_index(), k).value();
}

inline JsResult<bool> is_extensible(Agent& agent, Value object) {
    return OrdinaryObject::is_extensible(agent, object.heap_index());
}

// A wrapper: an object whose "value" property holds the primitive.
inline Value to_object(Agent& agent, Value primitive) {
    // The wrapper's prototype is null, so a lookup on it finds `value` and never reaches the
    // realm's prototypes for primitives.
    Value object = OrdinaryObject::value_of(create_empty_object(agent, Value::null()));
    (void)PropertyStorage::set(agent, object.heap_index(), object, key(agent, "value"),
                               PropertyDescriptor::data(primitive, true, true, true));
    return object;
}

// Strings, integers and symbols already serve as keys and are wrapped unchanged. Anything else,
// such as a boolean or an object, is a break.
inline std::optional<JsResult<PropertyKey>> try_to_property_key(Agent&, Value v) {
    if (v.is_string() || v.tag() == Tag::Integer || v.is_symbol())
        return JsResult<PropertyKey>(PropertyKey{v});
    return std::nullopt;
}

inline std::string_view builtin_tag(Agent&, Value) {
    return "Object";
}

// Reports success and leaves the object's prototype as it was.
inline JsResult<> set_prototype_from_constructor(Agent&, Value, Value, Value) {
    return {};
}

// The table is built once and shared by the fixtures. A test that needs other behaviour copies it,
// changes the copy and points its agent there.
inline const ObjectOperations& object_model() {
    static const ObjectOperations ops = [] {
        ObjectOperations o;
        o.has_property = has_property;
        o.try_has_property = try_has_property;
        o.get = get;
        o.try_get = try_get;
        o.set = set;
        o.try_set = try_set;
        o.get_own_property = get_own_property;
        o.define_own_property = define_own_property;
        o.delete_property = delete_property;
        o.is_extensible = is_extensible;
        o.to_object = to_object;
        o.try_to_property_key = try_to_property_key;
        // No conversion takes place: the two dereferences open the optional and then the result.
        // Callers may therefore pass only values that `try_to_property_key` accepts.
        o.to_property_key = [](Agent& agent, Value v) -> JsResult<PropertyKey> {
            return **try_to_property_key(agent, v);
        };
        o.builtin_tag = builtin_tag;
        o.set_prototype_from_constructor = set_prototype_from_constructor;
        return o;
    }();
    return ops;
}

// --- the interpreter double ---------------------------------------------------

// An Executable whose body is a C++ function of the machine it starts
// with.
struct FakeExecutable {
    uint8_t mode = 0;
    bool registers = false;
    uint16_t register_count = 0;
    std::vector<Value> constants;
    std::vector<BindingSitePart> sites;
    // May stay empty for an executable used only for its constants or sites; running such a one
    // throws std::bad_function_call.
    std::function<ExecutionResult(Agent&, MachineStart&)> body;
};

struct FakeInterpreter {
    std::vector<FakeExecutable> executables;
    // The handle is the size after the push, so the first executable gets 1 and 0 stays free to
    // mean none. The push may move the elements, so a reference from `fake_executable` must not be
    // kept across it.
    uint32_t add(FakeExecutable e) {
        executables.push_back(std::move(e));
        return uint32_t(executables.size());
    }
};

// Returned by reference so that the fixture can set and clear it. Because the function is inline,
// all translation units of a test program share the one pointer.
inline FakeInterpreter*& fake_interpreter() {
    static FakeInterpreter* current = nullptr;
    return current;
}

// Handle 1 is element 0. Handle 0 wraps around to 4294967295, which `at` rejects with
// std::out_of_range, as it does a handle past the end.
inline FakeExecutable& fake_executable(uint32_t handle) {
    return fake_interpreter()->executables.at(handle - 1);
}

// The lambdas capture nothing, so each finds its executable through the static pointer at the time
// of the call. One table thus serves whichever fixture is current.
inline const InterpreterOperations& interpreter_double() {
    static const InterpreterOperations ops = [] {
        InterpreterOperations o;
        o.run = [](Agent& agent, uint32_t e, MachineStart& machine) {
            return fake_executable(e).body(agent, machine);
        };
        o.is_executable = [](Agent&, uint32_t e) {
            return e != 0 && e <= fake_interpreter()->executables.size();
        };
        o.function_environment_mode = [](Agent&, uint32_t e) { return fake_executable(e).mode; };
        o.parameters_as_registers = [](Agent&, uint32_t e) { return fake_executable(e).registers; };
        o.register_count = [](Agent&, uint32_t e) { return fake_executable(e).register_count; };
        o.constants = [](Agent&, uint32_t e) {
            // This is a view of the executable's own vector, valid only while that vector is
            // neither resized nor destroyed.
            return std::span<const Value>(fake_executable(e).constants);
        };
        o.binding_site_count = [](Agent&, uint32_t e) {
            return uint32_t(fake_executable(e).sites.size());
        };
        o.write_binding_site = [](Agent&, uint32_t e, uint32_t site, BindingSitePart part) {
            // The index is not checked here, so callers must first compare it with
            // `binding_site_count`.
            fake_executable(e).sites[site] = part;
        };
        return o;
    }();
    return ops;
}

// --- an Agent with a realm, a global object and a running script context ---------

struct EngineFixture {
    Agent agent;
    FakeInterpreter interpreter;
    std::vector<Job> jobs;
    std::vector<std::pair<uint32_t, uint8_t>> tracked;
    uint32_t realm = 0;
    uint32_t global_env = 0;
    Value global_object;

    // The order matters: the global environment needs the global object, the realm record then
    // receives both, and the context pushed last refers to the realm and the environment.
    explicit EngineFixture(AgentOptions options = {}) : agent(options) {
        agent.object_operations = &object_model();
        agent.interpreter_operations = &interpreter_double();
        fake_interpreter() = &interpreter;
        // The hooks get back to the fixture through this address, so the fixture must stay where
        // it was constructed.
        agent.host_hooks.data = this;
        // Jobs are only recorded, in the order they were queued; a test that wants their effects
        // has to run them itself.
        agent.host_hooks.enqueue_promise_job = [](void* data, const Job& job) {
            static_cast<EngineFixture*>(data)->jobs.push_back(job);
        };
        agent.host_hooks.promise_rejection_tracker = [](void* data, uint32_t promise,
                                                        uint8_t operation) {
            static_cast<EngineFixture*>(data)->tracked.emplace_back(promise, operation);
        };
        // Created before the realm's object prototype and with a null prototype, so global lookups
        // see only what a test defines on it.
        global_object = OrdinaryObject::value_of(create_empty_object(agent, Value::null()));
        realm = agent.heap.realms.push(RealmRecord{}).one_based;
        global_env = GlobalEnvironment::create(agent, global_object, global_object);
        RealmRecord& r = agent.heap.realms[RealmIndex{realm}];
        r.global_environment = global_env;
        r.global_object = global_object;
        r.object_prototype = OrdinaryObject::value_of(create_empty_object(agent, Value::null()));
        // Must follow the assignment of `object_prototype`, from which each of these inherits.
        // Every slot gets an object of its own, so a test can tell by handle which prototype was
        // chosen.
        for (Value* p :
             {&r.boolean_prototype, &r.number_prototype, &r.bigint_prototype, &r.string_prototype,
              &r.symbol_prototype, &r.generator_prototype, &r.async_generator_prototype})
            *p = OrdinaryObject::value_of(create_empty_object(agent, r.object_prototype));
        // The script starts in sloppy mode, with the global environment as both its lexical and
        // its variable environment.
        ExecutionContext script;
        script.script_or_module_kind = kScriptOrModuleScript;
        script.lexical_environment = EnvironmentIndex::global(global_env);
        script.variable_environment = script.lexical_environment;
        script.strict = 0;
        script.realm = realm;
        push_execution_context(agent, script);
    }
    // Clears the pointer so that it does not outlive the interpreter it refers to. It does so
    // unconditionally, so a second live fixture would lose its interpreter too.
    ~EngineFixture() { fake_interpreter() = nullptr; }

    ExecutionContext& context() { return running_context(agent); }
    // Changes only the context running at the moment; contexts pushed later carry their own flag.
    void set_strict(bool strict) { context().strict = strict ? 1 : 0; }

    std::string message(const JsError& e) { return error_message(agent, e.value); }
    ExceptionType kind(const JsError& e) { return error_kind(agent, e.value); }

    Value object(Value prototype = Value::null()) {
        return OrdinaryObject::value_of(create_empty_object(agent, prototype));
    }
    // Writes directly to the property storage, bypassing the checks of `define_own_property`, so a
    // test can set up any mix of attributes, such as a read-only global.
    void define(Value object, std::string_view k, Value v, bool writable = true,
                bool enumerable = true, bool configurable = true) {
        (void)PropertyStorage::set(agent, object.heap_index(), object, key(agent, k),
                                   PropertyDescriptor::data(v, writable, enumerable, configurable));
    }
    void define_getter(Value object, std::string_view k, Value getter) {
        PropertyDescriptor d;
        d.get = getter;
        // Given as undefined, since an empty field would mean that the setter was not specified.
        d.set = Value::undefined();
        d.enumerable = true;
        d.configurable = true;
        (void)PropertyStorage::set(agent, object.heap_index(), object, key(agent, k), d);
    }
    Value builtin(BuiltinBehaviour behaviour, bool constructor = false) {
        BuiltinFunctionRecord r;
        r.behaviour = behaviour;
        r.realm = realm;
        r.constructor = constructor;
        return create_builtin_function(agent, r);
    }
    // A script function running `body` with its context pushed.
    Value script_function(FakeExecutable e, uint8_t this_mode, bool strict,
                          EnvironmentIndex closure, uint8_t body_kind = 0,
                          uint8_t constructor_status = 0) {
        ECMAScriptFunctionRecord f;
        f.script_or_module_kind = kScriptOrModuleScript;
        // A closure of kind none stands for the global environment, so simple tests need not build
        // a scope.
        f.environment = closure.is_none() ? EnvironmentIndex::global(global_env) : closure;
        f.realm = realm;
        f.strict = strict ? 1 : 0;
        f.this_mode = this_mode;
        f.constructor_status = constructor_status;
        f.body_kind = body_kind;
        f.executable = interpreter.add(std::move(e));
        // The tag is not Object, so `lookup` finds no properties on such a function and `get` on
        // it yields undefined.
        return Value::heap(Tag::ECMAScriptFunction,
                           agent.heap.functions.ecmascript.push(f).one_based);
    }
};

// The fixture of the engine tests: an EngineFixture and a name maker.
struct EngineTest : ::testing::Test {
    // Must be declared before `agent`, which is a reference into it.
    EngineFixture e;
    Agent& agent = e.agent;
    Value n(std::string_view text) { return name(agent, text); }
};

}  // namespace korva::testing_doubles
