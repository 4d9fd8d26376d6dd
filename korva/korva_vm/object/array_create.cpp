/*
 * Builds arrays either with vacant slots or filled from a list. Each route picks a storage class
 * from the element count, obtains storage of that class, and allocates an array record that ties
 * length, storage and backing object together. The routes that copy values in also charge the
 * filled slots to the agent's allocation counter, while array_create leaves that charge to its
 * caller. Storage failures come back as errors, except from the list functions that return a plain
 * Value, which set the agent's termination state instead.
 */
#include "korva/korva_vm/object/array_create.h"

#include <algorithm>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/properties.h"

namespace korva {

namespace {

// Element stores up to this many slots skip the heap-limit test.
constexpr uint32_t kUncheckedCapacity = 4096;

uint32_t element_bytes(uint32_t capacity) {
    // From 2^29 elements the product no longer fits 32 bits, so it saturates; 4097 elements give
    // 32776.
    return capacity >= (uint32_t(1) << 29) ? UINT32_MAX : capacity * 8;
}

// The backing object of a new array of the running realm's
// %Array.prototype%: none in the home realm, whose prototype an array
// without one takes; in another realm one that carries that realm's. While
// the agent has one realm (the global sites' flag says so), that is the
// home realm.
[[gnu::always_inline]] inline uint32_t running_realm_backing(Agent& agent) {
    if (agent.global_binding_any_realm == 1) [[likely]]
        return 0;
    const ExecutionContextStack& stack = agent.execution_context_stack;
    // With no running context there is no realm to ask, so the home realm's prototype applies.
    if (stack.empty()) return 0;
    const uint32_t realm = stack.back().realm;
    if (realm == kHomeRealm || realm == 0) [[likely]]
        return 0;
    return create_empty_object(agent, agent.heap.realms[RealmIndex{realm}].array_prototype);
}

}  // namespace

JsResult<Value> array_create(Agent& agent, uint32_t length, uint32_t capacity,
                             std::optional<Value> prototype) {
    uint32_t backing = 0;
    if (!prototype) {
        backing = running_realm_backing(agent);
    } else if (!prototype->same_handle(agent.heap.realms[RealmIndex{kHomeRealm}].array_prototype)) {
        // Only a prototype other than the home realm's costs an object here; 0 stands for no
        // backing object.
        backing = create_empty_object(agent, *prototype);
    }
    // Tested before storage is taken: a capacity of 5000 asks for 40000 bytes, while 4096 is not
    // tested.
    if (capacity > kUncheckedCapacity)
        if (auto allowed = check_heap_limit(agent, element_bytes(capacity)); !allowed)
            return fail(allowed.error());
    const ElementArrayKey cls = smallest_class(capacity);
    // The empty class owns no storage, so its index is the fixed value 1 and nothing is pushed.
    AllocResult<uint32_t> storage = is_empty_class(cls) ? 1u : agent.heap.elements.push_vacant(cls);
    if (!storage) return fail(throw_allocation_error(agent, storage.error()));
    // array_of_values copies straight into these slots, so a boxed storage must reach its full
    // capacity before the array is returned.
    if (is_boxed_class(cls))
        if (auto grown = agent.heap.elements.reserve_item_length(cls, *storage, capacity); !grown)
            return fail(throw_allocation_error(agent, grown.error()));
    ElementsVector elements{length, *storage, cls, kArrayLengthWritable};
    return Array::value_of(Array::allocate(agent, elements, backing));
}

JsResult<Value> array_of_values(Agent& agent, std::span<const Value> values) {
    // Must precede the narrowing below, which would silently drop the high bits of the size.
    if (values.size() > UINT32_MAX)
        panic("attempt to add with overflow: an array of 2^32 values or more");
    const auto n = uint32_t(values.size());
    const ElementArrayKey cls = smallest_class(n);
    // A boxed storage is made empty and lengthened, as for any array.
    if (is_boxed_class(cls)) {
        JsResult<Value> made = array_create(agent, n, n);
        if (!made) return made;
        std::span<Value> slots = Array::stored_elements(agent, made->heap_index());
        std::copy(values.begin(), values.end(), slots.begin());
        // Charged only now, because array_create does not count the slots it makes.
        charge_element_slots(agent, n);
        return made;
    }
    if (n > kUncheckedCapacity)
        if (auto allowed = check_heap_limit(agent, element_bytes(n)); !allowed)
            return fail(allowed.error());
    uint32_t storage = 1;
    if (!is_empty_class(cls)) {
        AllocResult<uint32_t> pushed = agent.heap.elements.push_plain(cls, values);
        if (!pushed) return fail(throw_allocation_error(agent, pushed.error()));
        storage = *pushed;
    }
    // The backing object is made after the storage is secured, so a refused push leaves none
    // behind.
    const Value array = Array::value_of(
        Array::allocate(agent, ElementsVector{n, storage, cls, kArrayLengthWritable},
                        running_realm_backing(agent)));
    charge_element_slots(agent, n);
    return array;
}

void charge_element_slots(Agent& agent, uint64_t count) {
    const uint64_t room = UINT32_MAX - agent.allocated_since_collection;
    // Dividing the room avoids overflow in the multiplication. If a slot cost 8 bytes and 100 were
    // left, 12 slots would charge 96 and 13 would charge the whole 100.
    const uint64_t bytes = count > room / kPropertyValueBytes ? room : count * kPropertyValueBytes;
    agent.add_allocated(uint32_t(bytes));
}

Value create_array_from_list(Agent& agent, std::span<const Value> values) {
    // The clamp keeps the count within 32 bits, so the panic in array_of_values cannot be reached
    // from here.
    const uint32_t n = values.size() > UINT32_MAX ? UINT32_MAX : uint32_t(values.size());
    JsResult<Value> made = array_of_values(agent, values.first(n));
    if (!made) {
        // A termination already under way keeps its own reason.
        if (agent.termination_state == kTerminationRunning)
            agent.termination_state = kTerminationOutOfMemory;
        // Shortens the countdown so that the new state need not wait out the old count.
        agent.poll_countdown = 1;
        // The empty class needs no element storage, so this fallback does not repeat the request
        // that was refused.
        ElementsVector empty{0, 1, ElementArrayKey::Empty, kArrayLengthWritable};
        return Array::value_of(Array::allocate(agent, empty, running_realm_backing(agent)));
    }
    return *made;
}

Value create_array_with_named_values(Agent& agent, std::span<const Value> elements, uint32_t shape,
                                     std::span<const Value> named) {
    // Made first because both routes below attach it.
    const uint32_t backing = OrdinaryObject::create_with_values(agent, shape, named);
    // A storage of an unboxed class with room in its column is laid out
    // here; every other array is made as any list's.
    if (!elements.empty() && elements.size() <= kUncheckedCapacity) [[likely]] {
        const auto n = uint32_t(elements.size());
        const ElementArrayKey cls = smallest_class(n);
        uint32_t storage;
        // The storage index is read only when the push succeeds; otherwise the general route below
        // starts afresh.
        if (agent.heap.elements.push_plain_in_room(cls, elements, storage)) [[likely]] {
            charge_element_slots(agent, n);
            return Array::value_of(Array::allocate(
                agent, ElementsVector{n, storage, cls, kArrayLengthWritable}, backing));
        }
    }
    const Value array = create_array_from_list(agent, elements);
    // Replaces any backing object the list route attached for another realm, so the prototype
    // comes from the given shape. This also holds for the empty array answered when memory runs
    // out.
    agent.heap.arrays.backing_object(ArrayIndex{array.heap_index()}) = backing;
    return array;
}

}  // namespace korva
