#pragma once
// A callback that a builtin calls once per element: set up once, then
// called many times. A plain script function (a compiled body that is not
// a generator, an async body or a class constructor) runs on one
// interpreter state that the record keeps and resets between calls; every
// other callable goes through the generic [[Call]]. Every call behaves as
// Call(F, this value, arguments): the same poll unit, recursion guard,
// context, this binding, argument registers or list, and completion.
//
// The record lives in the frame of the builtin that made it, for that
// builtin's call; its function stays rooted on the scoped roots for as
// long (made inside the builtin's RootScope).
#include <cstdint>
#include <optional>
#include <span>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/env/execution_context.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/interpreter/vm.h"

namespace korva {

// The calls a builtin makes of its callback one after another, handed out
// one at a time: `next` gets the completion value of the call before (none
// before the first) and answers whether there is another call, with its
// this value and arguments (a span that stays valid until the next `next`),
// or the error that ends the calls.
class CallSequence {
  public:
    virtual JsResult<bool> next(Agent& agent, std::optional<Value> previous, Value& this_value,
                                std::span<Value>& arguments) = 0;

  protected:
    ~CallSequence() = default;
};

class PreparedCall {
  public:
    // `function` is a function object (tags 13..19) or a Proxy, called
    // through its [[Call]]; anything else is a broken invariant of the
    // caller.
    PreparedCall(Agent& agent, Value function);
    ~PreparedCall();
    PreparedCall(const PreparedCall&) = delete;
    PreparedCall& operator=(const PreparedCall&) = delete;

    // Call(F, this_value, arguments). The values in `arguments` are
    // consumed: after the call the span holds nothing the caller may use.
    JsResult<Value> call(Agent& agent, Value this_value, std::span<Value> arguments) const {
        if (!prepared_) return call_generic(agent, this_value, arguments);
        return call_prepared(agent, this_value, arguments);
    }

    // Makes the calls of `sequence` in turn, each as `call` would make it,
    // until it answers false or a call or `next` fails. A function whose
    // arguments are registers runs them all on one run of the interpreter,
    // which begins each call again at the function's first instruction.
    JsResult<> call_each(Agent& agent, CallSequence& sequence) const;

    Value function(const Agent& agent) const { return function_.get(agent); }
    // Whether calls run on the kept interpreter state.
    bool is_prepared() const { return prepared_; }

  private:
    JsResult<Value> call_generic(Agent& agent, Value this_value, std::span<Value> arguments) const;
    JsResult<Value> call_prepared(Agent& agent, Value this_value, std::span<Value> arguments) const;
    // Reads the function's index and its realm's global this value again
    // after a collection renumbered the heap.
    void refresh_after_collection(Agent& agent) const;
    // A call's context, and its registers on the kept interpreter state
    // (a body without registers takes its arguments as a list instead).
    void begin_call(Agent& agent, Value this_value, std::span<Value> arguments) const;
    friend class SequenceRun;

    Agent& agent_;
    ScopedValue function_;
    bool prepared_ = false;
    // The body's environment mode (0 a function environment, 1 a
    // declarative one, 2 none) and its argument registers, if any.
    uint8_t environment_mode_ = 0;
    bool registers_ = false;
    uint16_t register_count_ = 0;
    // The function's heap index as of collection `seen_collections_`; read
    // back from the root after a collection renumbered the heap.
    // The kept interpreter state changes with every call; the record is
    // still "the same call" to the builtin that holds it.
    mutable uint32_t function_index_ = 0;
    mutable uint64_t seen_collections_ = 0;
    // For a sloppy function, the global this value of its realm, which an
    // undefined or null this value binds (empty for other functions).
    mutable Value global_this_ = Value::empty();
    // For a body without an environment of its own: the context its calls
    // push, as of collection `seen_collections_` (its this value set per
    // call); `template_ready_` once it was made.
    mutable ExecutionContext context_template_;
    mutable bool template_ready_ = false;
    uint8_t this_mode_ = 0;
    mutable Vm vm_;
};

}  // namespace korva
