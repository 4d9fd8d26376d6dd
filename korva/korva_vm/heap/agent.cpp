/*
 * Sets up an engine instance and keeps the accounts that decide when it collects. Charges raise or
 * lower the counts between collections, and a collection starts by advancing the counter and
 * epochs that memos are checked against. Executables live in a vector addressed by 1-based
 * handles; adding one takes a freed handle before growing the vector, so handles held elsewhere
 * stay put.
 */
#include "korva/korva_vm/heap/agent.h"

#include <limits>

namespace korva {

Agent::Agent(const AgentOptions& options)
    : heap_limit(options.heap_limit),
      terminate_on_heap_limit(options.terminate_on_heap_limit),
      string_store_accounting(std::make_shared<StringStoreAccounting>()),
      host_hooks(options.host_hooks),
      native_stack_budget(options.native_stack_budget) {
    heap.string_table_seed = random_u64();
    heap.string_hasher = StringHasher(random_u64());
    heap.fold_seed = random_u64();
    // The low bit is forced on because an odd multiplier is invertible modulo 2^64, so the
    // multiply itself loses no bits of the hash.
    heap.fold_multiplier = random_u64() | 1;
    uint32_t measured = options.initial_heap_size;
    // A missing hook, or one that answers nothing, leaves the size given in the options.
    if (host_hooks.measured_heap_bytes)
        if (auto m = host_hooks.measured_heap_bytes(host_hooks.data)) measured = *m;
    heap_size_at_collection = measured;
    collection_may_free = heap_limit.has_value() && measured > *heap_limit;
}

void Agent::release_allocated(uint32_t bytes) {
    allocated_since_collection =
        bytes >= allocated_since_collection ? 0 : allocated_since_collection - bytes;
}

uint32_t Agent::add_executable(bytecode::Executable executable) {
    add_allocated(bytecode::kExecutableRecordBytes);
    ++executables_made;
    if (!free_executables.empty()) {
        const uint32_t handle = free_executables.back();
        free_executables.pop_back();
        // A freed slot must be blank: storing over one that still has code would change what
        // holders of that handle run.
        if (handle == 0 || handle > executables.size() || executables[handle - 1].instructions ||
            executables[handle - 1].uncompiled)
            panic("Agent::add_executable: a freed handle that holds code");
        executables[handle - 1] = std::move(executable);
        return handle;
    }
    executables.push_back(std::move(executable));
    // The size after the push is the new handle, so it has to fit 32 bits.
    if (executables.size() >= std::numeric_limits<uint32_t>::max())
        panic("executables vector is full");
    return uint32_t(executables.size());
}

void Agent::give_back_executable(uint32_t executable) {
    if (executable == 0 || executable > executables.size())
        panic("Agent::give_back_executable: an unknown handle");
    // With 5 slots, giving back 5 shrinks the vector and must not list the handle, which would
    // then lie past the end; giving back 3 blanks the slot and lists it, since removing it would
    // renumber 4 and 5.
    if (executable == executables.size()) {
        executables.pop_back();
    } else {
        executables[executable - 1] = bytecode::Executable{};
        free_executables.push_back(executable);
    }
    release_allocated(bytecode::kExecutableRecordBytes);
    if (executables_made != 0) --executables_made;
}

void Agent::add_payload(uint32_t bytes) {
    payload_bytes_since_collection = saturating_add(payload_bytes_since_collection, bytes);
    // Out-of-line bytes bring the next collection nearer as record bytes do:
    // a few large texts or buffers are collected with the allowance they
    // use, not only once the records beside them have used it up.
    collection_threshold = bytes >= collection_threshold ? 0 : collection_threshold - bytes;
}

void Agent::begin_collection(GcToken& gc) {
    if (&gc.agent() != this) panic("collection token of another Agent");
#ifdef KORVA_CHECKED
    if (open_no_gc_scopes_ != 0) panic("garbage collection while a no-collection scope is open");
#endif
    if (collection_counter == UINT64_MAX) panic("attempt to add with overflow: collection_counter");
    ++collection_counter;
    advance_memo_epoch(collection_epoch);
    heap.advance_site_memo_epoch();
}

uint64_t collection_counter_of(const Agent& agent) {
    return agent.collection_counter;
}

#ifdef KORVA_CHECKED
// A count, not a flag, lets scopes nest: collection is allowed again once the outermost one
// closes.
NoGc::NoGc(Agent& agent) : agent_(&agent) {
    ++agent.open_no_gc_scopes_;
}
NoGc::~NoGc() {
    --agent_->open_no_gc_scopes_;
}
#endif

void invalid_handle_panic(std::string_view diagnostic, std::source_location where) {
    std::string message = "Invalid handle ";
    message.append(diagnostic);
    panic(message, where);
}

uint8_t reset_termination(Agent& agent) {
    uint8_t old = agent.termination_state;
    agent.termination_state = kTerminationRunning;
    agent.limit_collection_ran = false;
    agent.poll_countdown = kPollInterval;
    agent.interpreter_poll_countdown = kPollInterval;
    return old;
}

}  // namespace korva
