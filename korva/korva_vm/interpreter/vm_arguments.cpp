/*
 * Turns a call's arguments into what script code reads: single values taken through a list's
 * cursor, an arguments object, or a span of values. The values come from a scoped collection of
 * the Agent or, for a forwarding function, from the value stack just below the frame's base. Both
 * forms of arguments object are built by one routine, which leaves the object in the Vm's result
 * register, where the step that ties elements to parameters then expects it. The key order
 * "length", "callee", Symbol.iterator, indexes is shared by the shape, the entries and the
 * in-place reader, so all three must change together.
 */
#include "korva/korva_vm/interpreter/vm_arguments.h"

#include <array>
#include <span>
#include <vector>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/mapped_arguments.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/heap/shapes.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// The live argument list at `position`; the caller holds the borrow.
ScopedCollection& live_list(std::vector<ScopedCollection>& collections, uint32_t position) {
    // The bounds test comes first, so a stale position past the end panics instead of being
    // indexed; the kind test catches a position that now holds another sort of collection.
    if (position >= collections.size() || collections[position].kind != kCollectionArguments)
        panic("ScopedArgumentsList used outside of its with_scoped call");
    return collections[position];
}

// The shape of an arguments object with `count` values and `prototype`:
// "length", "callee", Symbol.iterator, then the indexes.
AllocResult<uint32_t> arguments_shape(Agent& agent, Value prototype, uint32_t count) {
    // The cache has one place per argument count. A hit needs a stored shape, the same prototype
    // and an unchanged collection counter, so a handle from before a collection is not returned.
    ArgumentsShapeCache& cache = vm_pools(agent).arguments_shapes;
    const bool cacheable = count < ArgumentsShapeCache::kCounts;
    if (cacheable && cache.shapes[count] != 0 && cache.stamp == agent.collection_counter &&
        cache.prototypes[count].same_handle(prototype))
        return cache.shapes[count];
    // Starts from the prototype's bare shape and extends it key by key. An allocation failure on
    // the way returns before the cache is written, so a half-built shape is never stored.
    uint32_t shape = ObjectShape::get_shape_for_prototype(agent, prototype);
    auto add = [&](PropertyKey key) -> AllocResult<> {
        KORVA_TRY(next, ObjectShape::add_property(agent, shape, key));
        shape = *next;
        return {};
    };
    if (auto r = add(PropertyKey{Value::small_string("length")}); !r)
        return std::unexpected(r.error());
    if (auto r = add(PropertyKey{Value::small_string("callee")}); !r)
        return std::unexpected(r.error());
    if (auto r = add(well_known_key(WellKnownSymbol::Iterator)); !r)
        return std::unexpected(r.error());
    for (uint32_t i = 0; i < count; ++i)
        if (auto r = add(PropertyKey{Value::integer(i)}); !r) return std::unexpected(r.error());
    if (cacheable) {
        // One stamp covers all the counts. After a collection the whole cache is emptied before
        // the new shape goes in; setting only the stamp would make the old handles of other counts
        // look current.
        if (cache.stamp != agent.collection_counter) cache = {agent.collection_counter, {}, {}};
        cache.prototypes[count] = prototype;
        cache.shapes[count] = shape;
    }
    return shape;
}

}  // namespace

std::optional<Value> scoped_arguments_next(Agent& agent, uint32_t position) {
    auto collections = agent.scoped_collections.borrow_mut();
    ScopedCollection& list = live_list(*collections, position);
    // An exhausted list keeps its cursor, so further calls go on answering none. With three values
    // and `taken` at 1, this call returns the second value and leaves 2.
    if (list.taken >= list.values.size()) return std::nullopt;
    return list.values[list.taken++];
}

namespace {

// The arguments object of either form with `values`: a mapped one has
// "callee" as a data property holding the running function; its elements
// are tied to the parameters afterwards (MapArgumentsElement). The values
// are copied before anything is allocated.
JsResult<> create_arguments_object(Agent& agent, Vm& vm, std::span<const Value> values,
                                   bool mapped) {
    // Most calls pass a few arguments: their entries are built on the stack.
    std::array<PropertyEntry, 16> small;
    std::vector<PropertyEntry> large;
    std::span<PropertyEntry> entries;
    // Counts the values handed in, which for a list are those after its cursor: of five arguments
    // with two taken, "length" becomes 3 and index 0 holds the third argument.
    const uint32_t count = uint32_t(values.size());
    // The three fixed properties take entries too, so up to 13 arguments fit the array of 16, and
    // 14 go to the vector.
    if (3 + size_t(count) <= small.size()) {
        entries = std::span<PropertyEntry>(small.data(), 3 + size_t(count));
    } else {
        large.resize(3 + size_t(count));
        entries = large;
    }
    for (uint32_t i = 0; i < count; ++i)
        entries[3 + i] = PropertyEntry{PropertyKey{Value::integer(i)}, 0, values[i]};
    const RealmRecord& realm = agent.heap.realms[RealmIndex{current_realm(agent)}];
    // The realm's values are copied out here, ahead of the shape's allocation, and the record
    // reference is not used after it.
    const Value prototype = realm.object_prototype;
    const Value thrower = realm_intrinsic(realm, RealmIntrinsic::ThrowTypeError);
    const Value iterate = realm_intrinsic(realm, RealmIntrinsic::ArrayPrototypeValues);
    auto shape = arguments_shape(agent, prototype, count);
    if (!shape) return fail(throw_allocation_error(agent, shape.error()));

    entries[0] = PropertyEntry{PropertyKey{Value::small_string("length")},
                               0,
                               Value::integer(count),
                               Value::empty(),
                               Value::empty(),
                               true,
                               false,
                               true};
    if (mapped) {
        // The function comes from the innermost execution context, so the context on top must be
        // that of the call whose arguments these are.
        const Value function = agent.execution_context_stack.back().function;
        if (!function.is_function())
            panic("internal error: entered unreachable code: mapped arguments outside a function");
        entries[1] = PropertyEntry{PropertyKey{Value::small_string("callee")},
                                   0,
                                   function,
                                   Value::empty(),
                                   Value::empty(),
                                   true,
                                   false,
                                   true};
    } else {
        entries[1] = PropertyEntry{PropertyKey{Value::small_string("callee")},
                                   4,
                                   Value::undefined(),
                                   thrower,
                                   thrower,
                                   false,
                                   false,
                                   false};
    }
    entries[2] = PropertyEntry{well_known_key(WellKnownSymbol::Iterator),
                               0,
                               iterate,
                               Value::empty(),
                               Value::empty(),
                               true,
                               false,
                               true};
    // Entry i belongs to the shape's key i, which is why the entries were filled at fixed places:
    // argument 0 is at entry 3.
    const uint32_t object = OrdinaryObject::create_with_entries(agent, *shape, entries, true);
    agent.add_allocated(8);
    vm.result = Value::heap(Tag::Arguments, object);
    return {};
}

// The position of the running call's argument list, while it is the top
// iterator entry.
uint32_t running_argument_list(const Vm& vm) {
    // The argument slice must still be the top iterator entry: with another iterator above it,
    // this panics instead of searching further down.
    if (vm.iterator_stack.empty() || vm.iterator_stack.back().kind != VmIteratorKind::SliceIterator)
        panic(
            "internal error: entered unreachable code: an arguments object without its argument "
            "list");
    return vm.iterator_stack.back().index;
}

}  // namespace

JsResult<> create_unmapped_arguments_object(Agent& agent, Vm& vm) {
    // Reading the rest this way does not advance the cursor, so a later `scoped_arguments_next`
    // still starts at the same value.
    return create_arguments_object(agent, vm,
                                   argument_list_values(agent, running_argument_list(vm)), false);
}

JsResult<> create_mapped_arguments_object(Agent& agent, Vm& vm) {
    // Makes the object only. Its elements are plain copies until
    // `map_arguments_element_to_parameter` runs for each mapped parameter.
    return create_arguments_object(agent, vm,
                                   argument_list_values(agent, running_argument_list(vm)), true);
}

JsResult<> arguments_of_forwarding_call(Agent& agent, Vm& vm, uint16_t slot, uint16_t call) {
    // The position is only put into the result register here; the slot is not written on this
    // path.
    if (call == 0) {
        vm.result = Value::integer(running_argument_list(vm));
        return {};
    }
    if (slot >= vm.stack.size())
        panic("interpreter: a forwarding call without its argument-list slot");
    const Value held = vm.stack[slot];
    // The tag tells the slot's two states apart: an Integer still names where the values are,
    // anything else is the finished object. Returning that one keeps the object's identity across
    // several forwarding calls.
    if (held.tag() != Tag::Integer) {
        vm.result = held;  // the object an earlier call made
        return {};
    }
    // On failure the slot keeps its Integer, so the arguments can still be found by a later call.
    // A `call` of 0x101 makes a mapped object, 1 an unmapped one.
    if (auto made = create_arguments_object(agent, vm, forwarded_values(agent, vm, held),
                                            (call & 0x100) != 0);
        !made)
        return made;
    vm.stack[slot] = *vm.result;
    return {};
}

std::span<const Value> argument_list_values(Agent& agent, uint32_t position) {
    auto collections = agent.scoped_collections.borrow_mut();
    const ScopedCollection& list = live_list(*collections, position);
    // An exhausted list gives an empty span, from which an arguments object of length 0 is made.
    if (list.taken >= list.values.size()) return {};
    return std::span<const Value>(list.values.data() + list.taken, list.values.size() - list.taken);
}

std::span<const Value> forwarded_values(Agent& agent, const Vm& vm, Value held) {
    const int64_t position = held.signed_payload();
    if (position >= 0) return argument_list_values(agent, uint32_t(position));
    // Undoes `arguments_below_frame`: three arguments are held as -4, and -1 - (-4) gives 3 values
    // starting three slots below the base. No arguments are held as -1, which keeps them distinct
    // from list position 0.
    const size_t count = size_t(-1 - position);
    // `base_offset` bounds how far below the frame the buffer reaches; a larger count would read
    // before its start.
    if (count > vm.stack.base_offset())
        panic("interpreter: forwarded arguments below the bottom of the value stack");
    return std::span<const Value>(vm.stack.data() - count, count);
}

void map_arguments_element_to_parameter(Agent& agent, Vm& vm, uint32_t index, Value name) {
    // Must run while the result register still holds the arguments object, before another
    // instruction replaces it.
    if (!vm.result || vm.result->tag() != Tag::Arguments)
        panic(
            "internal error: entered unreachable code: a parameter map without its arguments "
            "object");
    const uint32_t object = vm.result->heap_index();
    // The lookup by index key decides whether the argument was passed: with two parameters and one
    // argument, index 1 is not found and that parameter stays untied.
    const std::optional<uint32_t> slot =
        OrdinaryObject::find_property(agent, object, PropertyKey{Value::integer(index)});
    if (!slot) return;  // past the arguments passed
    const uint32_t record =
        own_declarative_record(agent, agent.execution_context_stack.back().variable_environment);
    if (record == 0)
        panic("internal error: entered unreachable code: parameters outside a declarative record");
    // The tie is made to the binding's index in the record, so the name is resolved once, here.
    const std::optional<uint32_t> position =
        find_key_index(declarative_record(agent, record), BindingKey::of(name));
    if (!position)
        panic("internal error: entered unreachable code: a mapped parameter without its binding");
    map_arguments_element(agent, object, index, record, *position);
}

std::optional<std::span<const Value>> arguments_values_in_place(Agent& agent, uint32_t object) {
    const OrdinaryObject& record = OrdinaryObject::record(agent, object);
    const ObjectShapeRecord& shape = agent.heap.shapes[record.shape];
    // Fewer than three keys cannot be the original set, and the test keeps the subtraction below
    // from wrapping around.
    if (shape.key_count < 3) return std::nullopt;
    const uint32_t count = shape.key_count - 3;
    // The keys: those of the shape it was made with, as the shape cache
    // still knows it, or else read one by one.
    const ArgumentsShapeCache& cache = vm_pools(agent).arguments_shapes;
    // A match with the cached shape proves the keys without reading them. The prototype need not
    // be compared, as the keys do not depend on it, and the non-extensible bit is masked off
    // because it says nothing about them.
    const bool made_shape = count < ArgumentsShapeCache::kCounts && cache.shapes[count] != 0 &&
                            cache.stamp == agent.collection_counter &&
                            cache.shapes[count] == (record.shape & ~kNonExtensibleBit);
    // Reached for counts the cache does not hold, after a collection, or when the place was
    // refilled for another prototype. With index 1 of three deleted, the keys left are 0 and 2,
    // and the loop fails at i = 1.
    if (!made_shape) {
        const std::span<const PropertyKey> keys =
            agent.heap.elements.get_keys(shape.keys_class, shape.keys, shape.key_count);
        if (!(keys[0] == PropertyKey{Value::small_string("length")}) ||
            !(keys[1] == PropertyKey{Value::small_string("callee")}) ||
            !(keys[2] == well_known_key(WellKnownSymbol::Iterator)))
            return std::nullopt;
        for (uint32_t i = 0; i < count; ++i)
            if (!(keys[3 + i] == PropertyKey{Value::integer(i)})) return std::nullopt;
    }
    const ElementsVector storage = OrdinaryObject::values_vector(agent, object);
    const std::span<Value> values = agent.heap.elements.get(storage);
    if (values.size() < shape.key_count) return std::nullopt;
    // A "length" turned accessor keeps no value in its slot; its attributes
    // are checked below with the elements'.
    const Value length = values[0];
    // Script may have changed "length". With three elements, 2 yields the first two values, while
    // 5 is refused, since indexes 3 and 4 would have to be looked up on the prototype.
    if (length.tag() != Tag::Integer || length.signed_payload() < 0 ||
        length.signed_payload() > int64_t(count))
        return std::nullopt;
    const uint32_t taken = uint32_t(length.signed_payload());
    // Made with attributes for its first three slots; an element given
    // attributes (an accessor, or read-only) adds one, and an accessor
    // "length" changes slot 0's.
    ElementArray& store = agent.heap.elements.values(storage.cls);
    // Any descriptor on slot 3 or above, even a merely read-only element's, gives up the shortcut;
    // those on slots 1 and 2 do not matter, as neither is read here.
    if (store.has_descriptors_bit(storage.index)) {
        if (const ElementDescriptors* descriptors = store.find_descriptors(storage.index)) {
            bool plain = true;
            descriptors->for_each([&](uint32_t slot, const ElementDescriptor& d) {
                if (slot >= 3 || (slot == 0 && d.is_accessor())) plain = false;
            });
            if (!plain) return std::nullopt;
        }
    }
    return std::span<const Value>(values.data() + 3, taken);
}

}  // namespace korva
