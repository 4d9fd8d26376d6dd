/*
 * Builds the optional stop check for one compile's front end: both callbacks ask the host first
 * and then weigh heap growth since the watch was made, and the hook carries the watch itself as
 * their data.
 */
#include "korva/korva_vm/compiler/front_end_watch.h"

#include "korva/korva_vm/base/errors.h"

namespace korva {
namespace {

bool front_end_stops_before(void* data, uint64_t bytes) {
    const FrontEndWatch& watch = *static_cast<const FrontEndWatch*>(data);
    Agent& agent = watch.agent;
    if (agent.host_hooks.interrupt_requested &&
        agent.host_hooks.interrupt_requested(agent.host_hooks.data))
        return true;
    if (!front_end_over_heap_limit(agent, watch.baseline, bytes)) return false;
    // Only a running agent moves to out of memory; a termination already under way keeps its own
    // state.
    if (agent.termination_state == kTerminationRunning)
        agent.termination_state = kTerminationOutOfMemory;
    agent.poll_countdown = 1;
    return true;
}
bool front_end_stops(void* data) {
    return front_end_stops_before(data, 0);
}
const js_parser::InterruptOps kFrontEndWatch{&front_end_stops, &front_end_stops_before};

}  // namespace

FrontEndWatch::FrontEndWatch(Agent& a) : agent(a) {
    if (agent.heap_limit) baseline = heap_estimate(agent);
}

std::optional<js_parser::InterruptHook> FrontEndWatch::hook() {
    if (!agent.host_hooks.interrupt_requested && !agent.heap_limit) return std::nullopt;
    return js_parser::InterruptHook{this, &kFrontEndWatch};
}

}  // namespace korva
