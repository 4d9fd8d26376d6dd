#include "korva/korva_vm/interpreter/prepared_call.h"

#include <utility>
#include <vector>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/env/function_body.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/object/function_records.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

const ECMAScriptFunctionRecord& script_function(const Agent& agent, uint32_t index) {
    return agent.heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{index}];
}

// Whether calls of the script function may run on a kept interpreter
// state: a compiled plain body that is no class constructor, with this
// interpreter installed (the kept state is this interpreter's own).
bool qualifies(const Agent& agent, uint32_t function) {
    if (agent.interpreter_operations != &vm_interpreter_operations()) return false;
    const ECMAScriptFunctionRecord& f = script_function(agent, function);
    if (body_group(f.body_kind) != BodyGroup::Plain) return false;
    return f.constructor_status <= 1 && f.executable != 0;
}

// Empties the value, reference, iterator and handler stacks and the two
// registers, keeping the buffers.
void clear_run_values(Vm& vm) {
    vm.stack.clear();
    vm.reference_stack.clear();
    vm.iterator_stack.clear();
    vm.exception_handler_stack.clear();
    vm.result.reset();
    vm.reference.reset();
}

// Gives the run's leftovers up and keeps the buffers for the next call.
void reset_for_next_call(Vm& vm) {
    vm.ip = 0;
    clear_run_values(vm);
    vm.depth = 0;
    vm.handler_base = 0;
    vm.limit = 0;
    vm.counted_from = 0;
    vm.executable = 0;
}

// The argument list of a body without argument registers, kept in the
// scoped collections while the body runs (its parameters and its arguments
// object read it there, and the collector updates it).
class ScopedArgumentList {
  public:
    ScopedArgumentList(Agent& agent, std::span<const Value> arguments) : agent_(agent) {
        std::vector<Value> list = take_argument_vector(agent);
        list.insert(list.end(), arguments.begin(), arguments.end());
        auto collections = agent.scoped_collections.borrow_mut();
        if (collections->size() >= UINT32_MAX) panic("scoped collections overflow");
        position_ = uint32_t(collections->size());
        collections.push(ScopedCollection{kCollectionArguments, std::move(list), 0});
    }
    ~ScopedArgumentList() {
        auto collections = agent_.scoped_collections.borrow_mut();
        if (position_ >= collections->size() ||
            (*collections)[position_].kind != kCollectionArguments)
            panic("PreparedCall: the arguments slot was replaced");
        std::vector<Value> values = std::move((*collections)[position_].values);
        collections->resize(position_);
        give_back_argument_vector(agent_, std::move(values));
    }
    ScopedArgumentList(const ScopedArgumentList&) = delete;
    ScopedArgumentList& operator=(const ScopedArgumentList&) = delete;
    uint32_t position() const { return position_; }

  private:
    Agent& agent_;
    uint32_t position_ = 0;
};

}  // namespace

PreparedCall::PreparedCall(Agent& agent, Value function)
    : agent_(agent), function_(ScopedValue::scope(agent, function)) {
    if (!function.is_function() && function.tag() != Tag::Proxy)
        panic("PreparedCall: the callback is not callable");
    if (function.tag() != Tag::ECMAScriptFunction) return;
    // Prepared to be called: a body left for its first call is compiled now.
    compile_on_first_call(agent, function.heap_index());
    if (!qualifies(agent, function.heap_index())) return;
    const uint32_t executable = script_function(agent, function.heap_index()).executable;
    const bytecode::Executable& exe = executable_at(agent, executable);
    environment_mode_ = exe.executable_byte;
    registers_ = exe.direct_argument_count.has_value();
    register_count_ = exe.direct_argument_count.value_or(0);
    function_index_ = function.heap_index();
    this_mode_ = script_function(agent, function_index_).this_mode;
    refresh_after_collection(agent);
    vm_ = Vm::create(agent);
    prepared_ = true;
}

void PreparedCall::refresh_after_collection(Agent& agent) const {
    function_index_ = function_.get(agent).heap_index();
    seen_collections_ = agent.collection_counter;
    const ECMAScriptFunctionRecord& f = script_function(agent, function_index_);
    const uint32_t global = agent.heap.realms[RealmIndex{f.realm}].global_environment;
    global_this_ = f.this_mode == kThisModeGlobal && global != 0
                       ? global_record(agent, global).global_this
                       : Value::empty();
}

PreparedCall::~PreparedCall() {
    if (prepared_) Vm::release_buffers(agent_, vm_);
}

JsResult<Value> PreparedCall::call_generic(Agent& agent, Value this_value,
                                           std::span<Value> arguments) const {
    return call_value(agent, function_.get(agent), this_value, arguments);
}

JsResult<Value> PreparedCall::call_prepared(Agent& agent, Value this_value,
                                            std::span<Value> arguments) const {
    // What Call does before [[Call]]: one poll unit, and the roots the
    // callee leaves are released with it.
    if (auto poll = charge_poll_unit(agent); !poll) return fail(poll.error());
    if (!within_call_limits(agent)) return fail(stack_overflow_error(agent));
    if (agent.execution_context_stack.empty()) panic_corrupted();
    RootScope scope(agent);
    ScriptEntry entry(agent);
    begin_call(agent, this_value, arguments);
    ContextPop pop(agent);
    const uint32_t executable = script_function(agent, function_index_).executable;
    if (executable == 0) panic("PreparedCall: the prepared function lost its compiled code");
    if (agent.trace) Vm::print_executable(agent, executable);
    ExecutionResult result;
    if (registers_) {
        result = Vm::run(agent, vm_, executable);
    } else {
        const ScopedArgumentList list(agent, arguments);
        // The list is the body's first iterator: its parameters bind from it.
        vm_.iterator_stack.push_back(VmIteratorRecord::slice(list.position()));
        result = Vm::run(agent, vm_, executable);
    }
    reset_for_next_call(vm_);
    switch (result.kind) {
        case ExecutionResultKind::Return:
            return result.value;
        case ExecutionResultKind::Throw:
            return fail(JsError{result.value});
        default:
            panic("Unexpected yield or await");
    }
}

void PreparedCall::begin_call(Agent& agent, Value this_value, std::span<Value> arguments) const {
    if (agent.collection_counter != seen_collections_) {
        refresh_after_collection(agent);
        template_ready_ = false;
    }
    if (!global_this_.is_empty() && this_value.is_undefined_or_null()) this_value = global_this_;
    // A body without an environment of its own pushes the same context on
    // every call but for its this value, which a sloppy function takes as
    // it is only when it is an object (a primitive is boxed by the build).
    const bool same_context =
        environment_mode_ == 2 && (this_mode_ != kThisModeGlobal || this_value.is_object());
    if (same_context && template_ready_) {
        ExecutionContext& context = agent.execution_context_stack.emplace_back(context_template_);
        // The template's this binding, when it has one, is for its variable
        // environment (the closure's own), so the value bound is the ready
        // this value too.
        if (context.this_override) {
            context.this_override->value = this_value;
            context.this_ready = true;
        } else {
            context.this_ready = false;
        }
    } else {
        prepare_ordinary_call(agent, function_index_, environment_mode_, this_value);
        if (same_context) {
            context_template_ = agent.execution_context_stack.back();
            template_ready_ = true;
        }
    }
    if (!registers_) return;
    for (uint32_t i = 0; i < register_count_; ++i)
        vm_.stack.push_back(i < arguments.size() ? arguments[i] : Value::undefined());
}

// The restart of a run of successive calls: the finished call's context
// and leftovers go, the sequence (with the Vm parked) names the next call,
// and that call begins with its poll unit, as Call charges it.
class SequenceRun final : public RunRestart {
  public:
    SequenceRun(const PreparedCall& call, CallSequence& sequence, uint32_t scoped_height,
                uint32_t collections_height)
        : call_(call),
          sequence_(sequence),
          scoped_height_(scoped_height),
          collections_height_(collections_height) {}

    JsResult<bool> restart(Agent& agent, Vm& vm, Value completion) override {
        pop_execution_context(agent);
        context_pushed = false;
        if (agent.scoped_roots.borrow()->size() > scoped_height_)
            agent.scoped_roots.borrow_mut()->resize(scoped_height_);
        if (agent.scoped_collections.borrow()->size() > collections_height_)
            agent.scoped_collections.borrow_mut()->resize(collections_height_);
        // Emptied, the Vm holds nothing the collector must see while the
        // sequence runs, and its code stays with the rooted function.
        clear_run_values(vm);
        Value this_value = Value::undefined();
        std::span<Value> arguments;
        JsResult<bool> more = sequence_.next(agent, completion, this_value, arguments);
        if (!more || !*more) return more;
        if (auto poll = charge_poll_unit(agent); !poll) return fail(poll.error());
        call_.begin_call(agent, this_value, arguments);
        context_pushed = true;
        return true;
    }

    bool context_pushed = false;

  private:
    const PreparedCall& call_;
    CallSequence& sequence_;
    uint32_t scoped_height_;
    uint32_t collections_height_;
};

JsResult<> PreparedCall::call_each(Agent& agent, CallSequence& sequence) const {
    Value this_value = Value::undefined();
    std::span<Value> arguments;
    JsResult<bool> more = sequence.next(agent, std::nullopt, this_value, arguments);
    if (!prepared_ || !registers_ || agent.trace) {
        for (; more && *more;) {
            JsResult<Value> answer = call(agent, this_value, arguments);
            KORVA_RETURN_IF_ERROR(answer);
            more = sequence.next(agent, *answer, this_value, arguments);
        }
        KORVA_RETURN_IF_ERROR(more);
        return {};
    }
    KORVA_RETURN_IF_ERROR(more);
    if (!*more) return {};
    if (auto poll = charge_poll_unit(agent); !poll) return fail(poll.error());
    if (!within_call_limits(agent)) return fail(stack_overflow_error(agent));
    if (agent.execution_context_stack.empty()) panic_corrupted();
    RootScope scope(agent);
    ScriptEntry entry(agent);
    SequenceRun run(*this, sequence, uint32_t(agent.scoped_roots.borrow()->size()),
                    uint32_t(agent.scoped_collections.borrow()->size()));
    begin_call(agent, this_value, arguments);
    run.context_pushed = true;
    const uint32_t executable = script_function(agent, function_index_).executable;
    if (executable == 0) panic("PreparedCall: the prepared function lost its compiled code");
    vm_.restart = &run;
    ExecutionResult result = Vm::run(agent, vm_, executable);
    vm_.restart = nullptr;
    if (run.context_pushed) pop_execution_context(agent);
    reset_for_next_call(vm_);
    switch (result.kind) {
        case ExecutionResultKind::Return:
            return {};
        case ExecutionResultKind::Throw:
            return fail(JsError{result.value});
        default:
            panic("Unexpected yield or await");
    }
}

}  // namespace korva
