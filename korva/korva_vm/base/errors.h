#pragma once
// The engine's own errors and the guards that keep scripts stoppable and
// bounded: the termination poll, the allocation guard and the out-of-memory
// throw.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "korva/korva_vm/base/calling_convention.h"
#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/heap/agent.h"

namespace korva {

// `Error::create`: pushes an Error record (24 bytes counted) and answers its
// object value.
Value create_error(Agent& agent, ErrorHeapData record);

// A new Error object of `type` with a fixed message. `static_text` must live
// as long as the program (a literal): a heap message refers to it without
// copying.
Value create_exception_with_static_message(Agent& agent, ExceptionType type,
                                           std::string_view static_text);
JsError throw_exception_with_static_message(Agent& agent, ExceptionType type,
                                            std::string_view static_text);
// The same for a composed message, which is copied.
JsError throw_exception_with_message(Agent& agent, ExceptionType type, std::string_view text);

// A failed storage allocation as a script error: RangeError "memory
// allocation failed because the computed capacity exceeded the
// collection's maximum" or "... because the memory allocator returned an
// error".
JsError throw_allocation_error(Agent& agent, const AllocError& failure);

// The text of a string value for insertion into a message: unpaired
// surrogates are replaced by U+FFFD.
std::string text_for_message(Agent& agent, Value string);

// The out-of-memory throw of string concatenation: terminates in
// termination mode with a heap limit, else a RangeError with `static_text`.
JsError throw_or_terminate(Agent& agent, std::string_view static_text);

// The allocation guard, called before an allocation whose size depends on
// data.
JsResult<> reserve_heap_bytes(Agent& agent, uint32_t bytes);
// The heap-limit decision of the guard without its size test: allows
// (possibly asking for a collection at the next safe point), throws the
// RangeError "Out of memory: allocation over the heap limit", or, in
// termination mode, terminates the script.
JsResult<> check_heap_limit(Agent& agent, uint32_t bytes);

// The heap-limit decision for memory that no collection frees while it is
// held: the front end's tree, tables and code while a text is compiled.
// `baseline` is the heap figure when that work began and `upcoming` the bytes
// it is about to take. True when the heap with that memory is over the limit
// and would stay over it even if a collection left only what the last one
// kept, or is over twice the limit.
bool front_end_over_heap_limit(const Agent& agent, uint32_t baseline, uint64_t upcoming);

// The periodic poll. Callers count `poll_countdown` down by the cost of
// their work and call this when it reaches 0.
KORVA_ARGUMENTS_IN_REGISTERS JsResult<> check_termination(Agent& agent);

// Counts one unit of `poll_countdown` and polls when it reaches 0.
JsResult<> charge_poll(Agent& agent, uint32_t units = 1);

// The same for one unit with the countdown inline: the call is paid only
// when the countdown runs out.
inline JsResult<> charge_poll_unit(Agent& agent) {
    if (agent.poll_countdown > 1) {
        --agent.poll_countdown;
        return {};
    }
    return charge_poll(agent, 1);
}

// Reserved bytes of the two root stacks.
uint32_t root_stack_bytes(const Agent& agent);

// The host's measured heap bytes when it answers, else the engine's own
// estimate. `measured` tells which.
uint32_t heap_estimate(const Agent& agent, bool* measured = nullptr);

// Reads an Error record's message as text (for diagnostics and tests).
std::string error_message(Agent& agent, Value error);
ExceptionType error_kind(const Agent& agent, Value error);

}  // namespace korva
