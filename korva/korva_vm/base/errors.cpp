#include "korva/korva_vm/base/errors.h"

#include "korva/korva_vm/string/strings.h"

namespace korva {

namespace {

constexpr uint32_t kTwoPow31 = uint32_t(1) << 31;
constexpr std::string_view kInterrupted = "Script terminated: interrupted";
constexpr std::string_view kOutOfMemory = "Script terminated: out of memory";
constexpr std::string_view kOverHeapLimit = "Out of memory: allocation over the heap limit";

// Whether a heap figure stays within twice the limit; a limit of 2^31 or
// more counts the doubled limit as unbounded.
bool within_double_limit(uint32_t limit, uint32_t figure) {
    return limit >= kTwoPow31 || uint64_t(figure) <= 2 * uint64_t(limit);
}

// The termination error: a running state becomes out of memory when the
// heap is the cause; the next unit of work polls again.
JsError terminate(Agent& agent, bool heap_cause) {
    if (heap_cause && agent.termination_state == kTerminationRunning)
        agent.termination_state = kTerminationOutOfMemory;
    agent.poll_countdown = 1;
    std::string_view message =
        agent.termination_state == kTerminationInterrupted ? kInterrupted : kOutOfMemory;
    return throw_exception_with_static_message(agent, ExceptionType::Error, message);
}

// Counted bytes made since the last collection: records, payloads and
// shared text.
uint32_t counted_since_collection(const Agent& agent) {
    uint32_t sum =
        saturating_add(agent.allocated_since_collection, agent.payload_bytes_since_collection);
    return saturating_add(
        sum, agent.string_store_accounting->bytes_since_collection.load(std::memory_order_relaxed));
}

// Whether another collection for the limit would be in vain: the last one was
// asked for by the limit, and the heap is over it again before the script
// made the least allowance of new data. What that collection freed came back
// at once (a structure rebuilt on use), so collecting again would only
// repeat it.
bool limit_collection_futile(const Agent& agent) {
    return agent.limit_collection_ran &&
           counted_since_collection(agent) < minimum_allowance(agent.size_ratio);
}

// A collection at the next safepoint, asked for by the limit.
void request_limit_collection(Agent& agent) {
    agent.collection_threshold = 0;
    agent.limit_collection_requested = true;
}

}  // namespace

Value create_error(Agent& agent, ErrorHeapData record) {
    if (record.realm == 0 && !agent.execution_context_stack.empty())
        record.realm = agent.execution_context_stack.back().realm;
    ErrorIndex index = agent.heap.errors.push(record);
    agent.add_allocated(kErrorRecordBytes);
    return Value::heap(Tag::Error, index.one_based);
}

Value create_exception_with_static_message(Agent& agent, ExceptionType type,
                                           std::string_view static_text) {
    Value message = static_string(agent, static_text);
    return create_error(agent, ErrorHeapData{message, Value::empty(), 0, type});
}

JsError throw_allocation_error(Agent& agent, const AllocError& failure) {
    return throw_exception_with_static_message(
        agent, ExceptionType::RangeError,
        failure.capacity_overflow
            ? "memory allocation failed because the computed capacity exceeded the collection's "
              "maximum"
            : "memory allocation failed because the memory allocator returned an error");
}

JsError throw_exception_with_static_message(Agent& agent, ExceptionType type,
                                            std::string_view static_text) {
    return JsError{create_exception_with_static_message(agent, type, static_text)};
}

JsError throw_exception_with_message(Agent& agent, ExceptionType type, std::string_view text) {
    Value message = String::from_str(agent, text);
    return JsError{create_error(agent, ErrorHeapData{message, Value::empty(), 0, type})};
}

JsError throw_or_terminate(Agent& agent, std::string_view static_text) {
    if (agent.terminate_on_heap_limit && agent.heap_limit) return terminate(agent, true);
    return throw_exception_with_static_message(agent, ExceptionType::RangeError, static_text);
}

uint32_t root_stack_bytes(const Agent& agent) {
    uint64_t roots = 0, collections = 0;
    if (!agent.scoped_roots.is_borrowed_mut()) roots = agent.scoped_roots.borrow()->capacity();
    if (!agent.scoped_collections.is_borrowed_mut())
        collections = agent.scoped_collections.borrow()->capacity();
    uint64_t total = roots * 8 + collections * 24;
    if (total > UINT32_MAX) panic("attempt to multiply with overflow: root stack bytes");
    return uint32_t(total);
}

uint32_t heap_estimate(const Agent& agent, bool* measured) {
    if (agent.host_hooks.measured_heap_bytes) {
        if (auto m = agent.host_hooks.measured_heap_bytes(agent.host_hooks.data)) {
            if (measured) *measured = true;
            return *m;
        }
    }
    if (measured) *measured = false;
    uint32_t sum = agent.heap_size_at_collection;
    sum = saturating_add(sum, agent.allocated_since_collection);
    sum = saturating_add(sum, agent.payload_bytes_since_collection);
    sum = saturating_add(
        sum, agent.string_store_accounting->bytes_since_collection.load(std::memory_order_relaxed));
    // The key-position indexes are dropped at every collection and built
    // again on use; they are not records, so only the estimate sees them.
    const uint64_t key_indexes = agent.heap.elements.key_index_bytes();
    sum = saturating_add(sum, key_indexes > UINT32_MAX ? UINT32_MAX : uint32_t(key_indexes));
    return saturating_add(sum, root_stack_bytes(agent));
}

JsResult<> reserve_heap_bytes(Agent& agent, uint32_t n) {
    if (n > kTwoPow31)
        return fail(throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                                        "Allocation too large"));
    return check_heap_limit(agent, n);
}

JsResult<> check_heap_limit(Agent& agent, uint32_t n) {
    if (!agent.heap_limit) return {};
    const uint32_t limit = *agent.heap_limit;
    uint32_t current = heap_estimate(agent);
    if (n == 0) return {};
    uint32_t projected = saturating_add(current, n);
    if (projected <= limit) return {};
    // Over the limit: the request goes ahead only while a collection may
    // make room for it. A heap that is over the limit by itself again soon
    // after a collection for the limit shows that one would not.
    if (current <= limit || !limit_collection_futile(agent)) {
        bool fits = n <= limit && within_double_limit(limit, projected);
        if (saturating_add(agent.heap_size_at_collection, n) <= limit ||
            (fits && (agent.collection_may_free || agent.terminate_on_heap_limit))) {
            request_limit_collection(agent);
            return {};
        }
    }
    if (agent.terminate_on_heap_limit) return fail(terminate(agent, true));
    return fail(
        throw_exception_with_static_message(agent, ExceptionType::RangeError, kOverHeapLimit));
}

bool front_end_over_heap_limit(const Agent& agent, uint32_t baseline, uint64_t upcoming) {
    if (!agent.heap_limit) return false;
    const uint32_t limit = *agent.heap_limit;
    const uint32_t current = heap_estimate(agent);
    const uint32_t taking = upcoming > UINT32_MAX ? UINT32_MAX : uint32_t(upcoming);
    const uint32_t projected = saturating_add(current, taking);
    if (projected <= limit) return false;
    const uint32_t grown = saturating_add(current > baseline ? current - baseline : 0, taking);
    return saturating_add(agent.heap_size_at_collection, grown) > limit ||
           !within_double_limit(limit, projected);
}

KORVA_ARGUMENTS_IN_REGISTERS JsResult<> check_termination(Agent& agent) {
    ++agent.polls;
    agent.poll_countdown = kPollInterval;
    agent.interpreter_poll_countdown = kPollInterval;
    if (agent.termination_state != kTerminationRunning) return fail(terminate(agent, false));
    if (agent.host_hooks.interrupt_requested &&
        agent.host_hooks.interrupt_requested(agent.host_hooks.data)) {
        agent.termination_state = kTerminationInterrupted;
        return fail(terminate(agent, false));
    }
    if (!agent.heap_limit) return {};
    const uint32_t limit = *agent.heap_limit;
    bool measured = false;
    uint32_t current = heap_estimate(agent, &measured);
    if (current <= limit) return {};
    uint32_t baseline = agent.heap_size_at_collection;
    if (!measured) baseline = saturating_add(baseline, root_stack_bytes(agent));
    uint32_t store_bytes =
        agent.string_store_accounting->bytes_since_collection.load(std::memory_order_relaxed);
    bool may_help = agent.collection_may_free ||
                    (agent.allocated_since_collection > 0 && baseline <= limit) ||
                    (agent.allocated_since_collection == 0 && baseline <= limit &&
                     (store_bytes != 0 || agent.payload_bytes_since_collection != 0));
    if (may_help && !limit_collection_futile(agent) &&
        within_double_limit(limit, heap_estimate(agent))) {
        request_limit_collection(agent);
        return {};
    }
    return fail(terminate(agent, true));
}

JsResult<> charge_poll(Agent& agent, uint32_t units) {
    if (agent.poll_countdown == 0) panic("attempt to subtract with overflow: poll_countdown");
    agent.poll_countdown = units >= agent.poll_countdown ? 0 : agent.poll_countdown - units;
    if (agent.poll_countdown == 0) return check_termination(agent);
    return {};
}

std::string text_for_message(Agent& agent, Value string) {
    NoGc scope(agent);
    StringText text(scope, string);
    std::string out;
    out.reserve(text.text().length);
    const uint8_t* p = text.text().data;
    for (uint32_t i = 0, n = text.text().length; i < n;) {
        // In WTF-8 every three-byte surrogate sequence is unpaired: a pair
        // is always written as one four-byte character.
        if (i + 3 <= n && p[i] == 0xED && p[i + 1] >= 0xA0) {
            out += "\xEF\xBF\xBD";
            i += 3;
        } else {
            out += char(p[i++]);
        }
    }
    return out;
}

std::string error_message(Agent& agent, Value error) {
    const ErrorHeapData& record = agent.heap.errors[ErrorIndex{error.heap_index()}];
    if (record.message.is_empty()) return {};
    Value message = record.message;
    NoGc scope(agent);
    StringText text(scope, message);
    return std::string(text.view());
}

ExceptionType error_kind(const Agent& agent, Value error) {
    return agent.heap.errors[ErrorIndex{error.heap_index()}].kind;
}

}  // namespace korva
