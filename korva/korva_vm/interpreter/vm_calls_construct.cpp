// Constructs and super(...) calls that run in the loop, and the this
// binding that completes every super(...) call.
#include "korva/korva_vm/interpreter/vm_calls_construct.h"

#include <utility>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/ordinary_call_context.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/heap/shapes.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/object/constructor_prototypes.h"
#include "korva/korva_vm/object/function_records.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// The value class_define_constructor stores in constructor_status for a derived class; a base
// class gets 2 there, and 0 makes runs_in_place refuse the function.
constexpr uint8_t kDerivedConstructor = 3;
// An argument count that is no count: it marks a spread call, so it has to be tested before the
// count takes part in stack arithmetic.
constexpr uint16_t kSpreadCount = 0xFFFF;

const ECMAScriptFunctionRecord& script_record(const Agent& agent, uint32_t function) {
    return agent.heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{function}];
}

// A constructor that may run in place: a plain body, compiled, and room
// for one more execution context.
bool runs_in_place(const Agent& agent, const ECMAScriptFunctionRecord& f) {
    // Kinds not listed here go on to the tests below, so a new body kind that must not run in
    // place has to be added to this list.
    switch (f.body_kind) {
        case 1:
        case 2:
        case 3:
        case 6:
            return false;
        default:
            break;
    }
    // An executable still at 0 answers no, which is why both callers run compile_on_first_call
    // before asking.
    return f.constructor_status != 0 && f.executable != 0 &&
           agent.execution_context_stack.size() <= kMaxExecutionContexts;
}

// The construct and super requests made here share the EvaluateCall selector; the kind alone tells
// them apart.
std::optional<InlineCallRequest> request_for(const Agent& agent, uint32_t function,
                                             uint16_t argument_count, InlineFrameKind kind) {
    return inline_call_request(agent, function, argument_count, kind,
                               uint8_t(bytecode::Instruction::EvaluateCall));
}

// A reference with the new object as its base. Putting it in vm.reference is how the construct and
// super paths hand the this object to the frame they request.
Reference this_source(Agent& agent, Value object) {
    return Reference::property(object, prototype_key(agent), false);
}

JsError super_unavailable(Agent& agent) {
    return throw_exception_with_static_message(agent, ExceptionType::SyntaxError,
                                               "new.target or super is not available here");
}

// Runs the field initializer code `fields` of the class whose constructor
// is `function`, with `object` as its this value, in an environment of its
// own whose new-target slot holds the constructor's home object.
JsResult<> run_field_initializers(Agent& agent, Value function, uint32_t fields, Value object) {
    // Taken by value, so the fields used below do not depend on the function records staying where
    // they are.
    const ECMAScriptFunctionRecord f = script_record(agent, function.heap_index());
    FunctionEnvironmentRecord record;
    record.this_value = object;
    record.new_target = f.home_object;
    record.function = function;
    record.declarative = push_declarative_environment(agent, f.environment);
    record.this_binding_status = ThisBindingStatus::Initialized;
    // This flag makes is_class_element_environment answer yes. The home object sitting in
    // new_target is therefore not handed out as a real new target, and a super(...) met in the
    // initializers is not run in place.
    record.override_flag = 1;
    // Two records are counted: the declarative environment and the function environment around it.
    agent.add_allocated(2 * kEnvironmentRecordBytes);
    const EnvironmentIndex env =
        EnvironmentIndex::function(agent.heap.environments.function.push(record).one_based);
    push_function_context(agent, f, function.heap_index(), env).strict = 1;
    ContextPop pop(agent);
    {
        // The entry keeps the initializer code alive while it runs. No RootScope is opened here,
        // so the caller must hold one that takes the entry off again. The braces end the borrow
        // before Vm::run, which may need the root list itself.
        auto roots = agent.scoped_roots.borrow_mut();
        roots.push(RootEntry{kRootExecutable, {0, 0, 0}, fields});
    }
    Vm inner = Vm::create(agent);
    ExecutionResult result = Vm::run(agent, inner, fields);
    // Released before the result is looked at, so that a throwing initializer gives its buffers
    // back too.
    Vm::release_buffers(agent, inner);
    if (result.kind == ExecutionResultKind::Throw) return fail(JsError{result.value});
    return {};
}

}  // namespace

std::optional<InlineCallRequest> inline_call_request(const Agent& agent, uint32_t function,
                                                     uint16_t argument_count, InlineFrameKind kind,
                                                     uint8_t selector) {
    return call_request_for(agent, script_record(agent, function), function, argument_count, kind,
                            selector);
}

bool is_class_element_environment(const FunctionEnvironmentRecord& record) {
    // Either mark is enough: override_flag is the one run_field_initializers sets, the other is a
    // separate field of the record.
    return record.override_flag != 0 || record.class_element_environment != 0;
}

// Two ways lead to the prototype. A script function whose prototype the cache can answer takes the
// first, the one place where root is read or written; any other new target goes through the
// general lookup and leaves root as it was.
std::optional<Value> this_object_without_script(Agent& agent, Value new_target,
                                                ConstructedRoot* root) {
    // A script function's "prototype" through its cache: an object, or the
    // function realm's Object.prototype in place of anything else.
    if (Value read; new_target.tag() == Tag::ECMAScriptFunction &&
                    cached_function_prototype(agent, new_target, read)) {
        // With F.prototype = 5 the cached read is no object, so the new object inherits from the
        // Object.prototype of F's own realm, which need not be the running one.
        const Value proto =
            read.is_object()
                ? read
                : agent.heap.realms[RealmIndex{script_record(agent, new_target.heap_index()).realm}]
                      .object_prototype;
        if (!root) return OrdinaryObject::value_of(create_constructed_object(agent, proto));
        // A prototype keeps its root shape until a collection, which the
        // holder of `root` outlives not; its presized root may have moved
        // to a larger class since.
        if (root->shape == 0 || !root->prototype.same_handle(proto)) {
            // First use of this root, or a prototype other than last time. The presized part
            // belongs to the old shape and has to go with it.
            root->shape = ObjectShape::get_shape_for_prototype(agent, proto);
            root->prototype = proto;
            root->presized = PresizedObjects{};
        } else if (root->presized.shape != agent.heap.shapes.links_of(root->shape).presized) {
            // Only the presized part is stale here, the shape still fits the prototype.
            // create_object_of_unpresized_root fills an emptied part again.
            root->presized = PresizedObjects{};
        }
        return OrdinaryObject::value_of(create_object_of_root(agent, *root));
    }
    auto prototype = try_get_prototype_from_constructor(agent, new_target, ProtoIntrinsic::Object);
    // The two outer layers stand for a read that would run script and one that throws; both answer
    // empty. The innermost layer, tested next, is a lookup that worked but found no object, which
    // falls back to the realm's Object.prototype.
    if (!prototype || !*prototype) return std::nullopt;
    Value proto =
        **prototype
            ? ***prototype
            : agent.heap.realms[RealmIndex{get_function_realm(agent, new_target)}].object_prototype;
    return OrdinaryObject::value_of(create_constructed_object(agent, proto));
}

std::optional<InlineCallRequest> prepare_inline_construct(Agent& agent, Vm& vm, uint32_t function,
                                                          uint16_t argument_count) {
    // Compiling goes first because it can fill in the executable, and the reference to the record
    // is taken only after it.
    compile_on_first_call(agent, function);
    const ECMAScriptFunctionRecord& f = script_record(agent, function);
    if (!runs_in_place(agent, f)) return std::nullopt;
    const uint8_t mode = executable_at(agent, f.executable).executable_byte;
    if (f.constructor_status == kDerivedConstructor) {
        // The this binding of a derived constructor lives in its function
        // environment until super(...) fills it.
        if (mode != 0) return std::nullopt;
        vm.reference.reset();
        vm.result.reset();
        return request_for(agent, function, argument_count, InlineFrameKind::DerivedConstruct);
    }
    // A constructor whose fields run as code of their own takes the
    // general path. One with a function environment of its own (it reads
    // new.target or `arguments`) gets it at the frame's entry.
    if (executable_at(agent, f.executable).executable_word != 0) return std::nullopt;
    // This has to stay the last test. It changes the stack and the registers, so a refusal after
    // it would leave the general path an extra value below the constructor.
    if (!place_constructed_this(agent, vm, function, argument_count)) return std::nullopt;
    return request_for(agent, function, argument_count, InlineFrameKind::Construct);
}

uint32_t create_object_of_unpresized_root(Agent& agent, ConstructedRoot& root) {
    // The presized objects are asked for before and after a plain creation. If that creation has
    // set them up, the next construct with this root takes the in-line path; if not, the shape
    // stays 0 and the next one comes here again.
    root.presized = presized_objects_of(agent, root.shape);
    if (root.presized.shape != 0) return create_presized_object_in_line(agent, root.presized);
    const uint32_t made = create_unpresized_constructed_object(agent, root.shape);
    root.presized = presized_objects_of(agent, root.shape);
    return made;
}

bool place_constructed_this(Agent& agent, Vm& vm, uint32_t function, uint16_t argument_count,
                            ConstructedRoot* root) {
    const Value constructor = Value::heap(Tag::ECMAScriptFunction, function);
    // Made before the stack is touched, so that a refusal leaves the stack and both registers as
    // they were.
    std::optional<Value> object = this_object_without_script(agent, constructor, root);
    if (!object) return false;
    place_this_object(agent, vm, *object, argument_count);
    return true;
}

void place_this_object(Agent& agent, Vm& vm, Value object, uint16_t argument_count) {
    // The this object goes below the constructor and its arguments, which
    // move up a place: there are few of them.
    Value carried = object;
    // With F, a, b on the stack and a count of 2, k runs from 0 to 2 and leaves object, F, a, with
    // b carried out of the loop and pushed last. The constructor and its arguments must be there
    // already: on a shorter stack the unsigned subtraction would wrap.
    for (size_t k = vm.stack.size() - argument_count - 1; k < vm.stack.size(); ++k)
        std::swap(carried, vm.stack[k]);
    vm.stack.push_back(carried);
    vm.reference = this_source(agent, object);
    vm.result.reset();
}

std::optional<InlineCallRequest> prepare_inline_super_call(Agent& agent, Vm& vm,
                                                           uint16_t argument_count) {
    // The size test keeps the insertion point computed below from wrapping under zero.
    if (argument_count == kSpreadCount || vm.stack.size() < argument_count) return std::nullopt;
    const EnvironmentIndex env = get_this_environment(agent);
    if (env.kind != EnvironmentKind::Function) return std::nullopt;
    const FunctionEnvironmentRecord& record = function_record(agent, env.index);
    if (is_class_element_environment(record) || !record.new_target.is_function())
        return std::nullopt;
    // Copied out, so that the reference into the environment records need not outlive the parent
    // lookup.
    const Value new_target = record.new_target;
    // The parent is the active function's prototype at this moment, not the one the class was
    // declared with, so Object.setPrototypeOf on the class changes what super(...) constructs.
    std::optional<Value> parent = try_get_prototype_of(agent, record.function);
    if (!parent || parent->tag() != Tag::ECMAScriptFunction) return std::nullopt;
    const uint32_t function = parent->heap_index();
    compile_on_first_call(agent, function);
    const ECMAScriptFunctionRecord& f = script_record(agent, function);
    if (!runs_in_place(agent, f)) return std::nullopt;
    const uint8_t mode = executable_at(agent, f.executable).executable_byte;
    // Where the arguments begin. With x, a, b on the stack and a count of 2 this is 1: a derived
    // parent P gives x, P, a, b, and a base parent gives x, object, P, a, b, the same layout a
    // construct in place has.
    const size_t at = vm.stack.size() - argument_count;
    if (f.constructor_status == kDerivedConstructor) {
        if (mode != 0) return std::nullopt;
        vm.stack.insert(vm.stack.begin() + std::ptrdiff_t(at), *parent);
        vm.reference.reset();
        vm.result.reset();
        return request_for(agent, function, argument_count, InlineFrameKind::DerivedSuperCall);
    }
    if (executable_at(agent, f.executable).executable_word != 0) return std::nullopt;
    // The new target decides the prototype, not the parent: for new B() with B extends A, the
    // object made for A's body inherits from B.prototype.
    std::optional<Value> object = this_object_without_script(agent, new_target);
    if (!object) return std::nullopt;
    const Value pair[] = {*object, *parent};
    vm.stack.insert(vm.stack.begin() + std::ptrdiff_t(at), std::begin(pair), std::end(pair));
    vm.reference = this_source(agent, *object);
    vm.result.reset();
    return request_for(agent, function, argument_count, InlineFrameKind::SuperCall);
}

Value in_place_new_target(Agent& agent, uint32_t function, InlineFrameKind kind) {
    switch (kind) {
        case InlineFrameKind::Construct:
        case InlineFrameKind::DerivedConstruct:
            return Value::heap(Tag::ECMAScriptFunction, function);
        case InlineFrameKind::SuperCall:
        case InlineFrameKind::DerivedSuperCall: {
            // The super kinds read the running this environment, so the question must be put while
            // the caller's environment is still the running one, before the new frame installs its
            // own.
            const EnvironmentIndex env = get_this_environment(agent);
            if (env.kind != EnvironmentKind::Function)
                panic(
                    "internal error: entered unreachable code: `super(…)` was seen to have a "
                    "Function Environment "
                    "Record");
            const FunctionEnvironmentRecord& record = function_record(agent, env.index);
            if (is_class_element_environment(record)) return Value::empty();
            return record.new_target;
        }
        default:
            return Value::empty();
    }
}

JsResult<> bind_this_and_initialize_fields(Agent& agent, Vm& vm, Value object) {
    const EnvironmentIndex env = get_this_environment(agent);
    if (env.kind != EnvironmentKind::Function) return fail(super_unavailable(agent));
    // Binding comes before the fields: when it fails, as it does for a second super(...) in one
    // constructor, no initializer runs again.
    KORVA_TRY(bound, bind_this_value(agent, env.index, object));
    const Value function = function_record(agent, env.index).function;
    if (function.tag() != Tag::ECMAScriptFunction)
        panic("interpreter: the this environment of super(...) belongs to no script function");
    const uint32_t executable = script_record(agent, function.heap_index()).executable;
    if (executable == 0) panic("ECMAScript functions are created with their compiled code");
    const uint32_t fields = executable_at(agent, executable).executable_word;
    // Zero means the class has no initializer code, so the object goes straight to the result
    // register without parking the Vm. The in-place paths test the same word to refuse base
    // constructors that have such code.
    if (fields == 0) {
        vm.result = object;
        return {};
    }
    RootScope scope(agent);
    // The initializers may trigger a collection that renumbers heap objects. The object is
    // therefore held in a root and read back from it afterwards; the parameter is not used past
    // the run.
    ScopedValue kept = ScopedValue::scope(agent, object);
    const size_t parked = agent.vm_stack.size();
    park_vm(agent, vm);
    auto done = run_field_initializers(agent, function, fields, object);
    // Parking adds one entry, and the initializer run must leave the stack at that height;
    // otherwise the unpark below would take back some other Vm.
    if (agent.vm_stack.size() != parked + 1) panic("VM Stack was misused");
    // Unparked before an error is passed on, so that the caller finds its Vm restored either way.
    unpark_vm(agent, vm);
    KORVA_RETURN_IF_ERROR(done);
    const Value renumbered = kept.get(agent);
    if (!renumbered.is_object())
        panic("interpreter: the object of super(...) is no object after its fields");
    vm.result = renumbered;
    return {};
}

}  // namespace korva
