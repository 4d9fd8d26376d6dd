// for-in: the key walk over an object and its prototype chain.
#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm_iteration_quick.h"
#include "korva/korva_vm/interpreter/vm_iteration_records.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/own_keys.h"
#include "korva/korva_vm/object/own_property.h"
#include "korva/korva_vm/object/prototypes.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// The key set after a collection: made again from the rewritten list.
PropertyKeySet& visited_set(Agent& agent, ObjectPropertiesIteratorRecord& walk) {
    if (walk.visited_built_at != agent.collection_counter) {
        PropertyKeySet fresh(PropertyKeySet::groups_for(uint32_t(walk.visited_list.size())));
        for (const PropertyKey& k : walk.visited_list) fresh.insert(agent, k);
        walk.visited_keys = std::move(fresh);
        walk.visited_built_at = agent.collection_counter;
    }
    return walk.visited_keys;
}

void record_visited(Agent& agent, ObjectPropertiesIteratorRecord& walk, PropertyKey key) {
    if (visited_set(agent, walk).insert(agent, key)) walk.visited_list.push_back(key);
}

// Records the handled keys. An empty set first takes the room they need,
// the room its growth would reach, so that no key is hashed again when it
// grows.
void record_pending(Agent& agent, ObjectPropertiesIteratorRecord& walk) {
    if (walk.pending_keys.empty()) return;
    PropertyKeySet& set = visited_set(agent, walk);
    if (set.empty()) set = PropertyKeySet(uint32_t(walk.pending_keys.size()));
    for (PropertyKey k : walk.pending_keys) record_visited(agent, walk, k);
    walk.pending_keys.clear();
}

// The walk's own keys of `object`: string and integer keys, last one first.
std::vector<PropertyKey> reversed_string_keys(const std::vector<PropertyKey>& keys) {
    std::vector<PropertyKey> kept;
    kept.reserve(keys.size());
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        if (it->tag() != Tag::Symbol) kept.push_back(*it);
    return kept;
}

// The walk's read of one own property: whether it is there and enumerable,
// or the value it threw; none when only the full step can read it.
struct OwnRead {
    bool found = false;
    bool enumerable = false;
    std::optional<Value> thrown;
};

std::optional<OwnRead> read_own(Agent& agent, Value object, PropertyKey key,
                                uint32_t expected_slot) {
    if (const std::optional<OwnPresence> presence =
            ordinary_own_presence(agent, object, key, true, expected_slot))
        return OwnRead{*presence != OwnPresence::Absent, *presence == OwnPresence::Enumerable, {}};
    TryResult<std::optional<PropertyDescriptor>> own =
        Object::try_get_own_property(agent, object, key);
    if (!own) return std::nullopt;
    if (!*own) return OwnRead{false, false, own->error().value};
    if (!**own) return OwnRead{};
    return OwnRead{true, bool((**own)->enumerable), {}};
}

}  // namespace

QuickStep ObjectPropertiesIteratorRecord::try_step(Agent& agent) {
    for (;;) {
        // Every give-up below leaves the walk where the full step takes it
        // up: at a poll point, with nothing of the current object consumed
        // that the full step would read again.
        if (object.tag() == Tag::Proxy) return QuickStep::full();
        if (agent.poll_countdown <= 1) return QuickStep::full();
        agent.poll_countdown -= 1;
        // On the last object of the chain nothing is looked up in the
        // visited keys afterwards: its keys are not recorded, and only an
        // enumerable one is looked up, after its property is read (which
        // runs nothing here); the keys given are the same.
        const bool last_object = inherited && !Object::internal_prototype(agent, object);
        bool fresh = false;
        if (!remaining_keys) {
            // Most walks end on %Object.prototype%, whose properties are
            // all non-enumerable: a last object without an enumerable key
            // gives nothing, and its keys are neither listed nor read.
            if (last_object && object.tag() == Tag::Object &&
                !ordinary_may_hold_enumerable_keys(agent, object.heap_index())) {
                remaining_keys = std::vector<PropertyKey>{};
                return QuickStep::done();
            }
            std::optional<std::vector<PropertyKey>> keys = try_own_property_keys(agent, object);
            if (!keys)
                panic(
                    "internal error: entered unreachable code: the keys of an object without a "
                    "trap");
            remaining_keys = reversed_string_keys(*keys);
            taken_keys = uint32_t(remaining_keys->size());
            fresh = true;
        }
        // A prototype's keys are looked up among those of the objects
        // before it, recorded once as its walk begins: its own keys need
        // not be, since an object holds each key once.
        if (fresh && inherited && !last_object) record_pending(agent, *this);
        while (!remaining_keys->empty()) {
            const PropertyKey key = remaining_keys->back();
            const uint32_t expected_slot = taken_keys - uint32_t(remaining_keys->size());
            if (last_object) {
                const std::optional<OwnRead> own = read_own(agent, object, key, expected_slot);
                if (!own) return QuickStep::full();
                remaining_keys->pop_back();
                if (own->thrown) return QuickStep::error(*own->thrown);
                if (!own->found || !own->enumerable) continue;
                record_pending(agent, *this);
                if (visited_set(agent, *this).contains(agent, key)) continue;
                return QuickStep::of(key.to_value(agent));
            }
            if (inherited) {
                if (visited_set(agent, *this).contains(agent, key)) {
                    remaining_keys->pop_back();
                    continue;
                }
            }
            const std::optional<OwnRead> own = read_own(agent, object, key, expected_slot);
            if (!own) return QuickStep::full();
            remaining_keys->pop_back();
            if (own->thrown) return QuickStep::error(*own->thrown);
            if (!own->found) continue;
            pending_keys.push_back(key);
            if (!own->enumerable) continue;
            return QuickStep::of(key.to_value(agent));
        }
        const std::optional<Value> prototype = Object::internal_prototype(agent, object);
        if (!prototype) {
            remaining_keys = std::vector<PropertyKey>{};
            return QuickStep::done();
        }
        object = *prototype;
        inherited = true;
        remaining_keys.reset();
    }
}

// The walk record may be reached only through the parked Vm's top entry
// while script runs (a proxy trap): the entry's storage is not moved by a
// nested run, which works on its own Vm, and the collector rewrites it in
// place.
JsResult<std::optional<Value>> object_properties_step(Agent& agent,
                                                      ObjectPropertiesIteratorRecord& walk) {
    record_pending(agent, walk);
    for (;;) {
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        if (!walk.remaining_keys) {
            JsResult<std::vector<PropertyKey>> keys = own_property_keys(agent, walk.object);
            KORVA_RETURN_IF_ERROR(keys);
            walk.remaining_keys = reversed_string_keys(*keys);
            walk.taken_keys = uint32_t(walk.remaining_keys->size());
        }
        while (!walk.remaining_keys->empty()) {
            PropertyKey key = walk.remaining_keys->back();
            walk.remaining_keys->pop_back();
            if (walk.inherited && visited_set(agent, walk).contains(agent, key)) continue;
            // A proxy's trap may collect: the key is read back from its root.
            RootScope scope(agent);
            ScopedValue key_root = ScopedValue::scope(agent, key.value);
            JsResult<std::optional<PropertyDescriptor>> own =
                Object::internal_get_own_property(agent, walk.object, key);
            KORVA_RETURN_IF_ERROR(own);
            key = PropertyKey{key_root.get(agent)};
            if (!*own) continue;
            record_visited(agent, walk, key);
            if (!(*own)->enumerable) continue;
            return std::optional<Value>{key.to_value(agent)};
        }
        JsResult<std::optional<Value>> prototype = internal_get_prototype_of(agent, walk.object);
        KORVA_RETURN_IF_ERROR(prototype);
        if (!*prototype) {
            walk.remaining_keys = std::vector<PropertyKey>{};
            return std::optional<Value>{};
        }
        walk.object = **prototype;
        walk.inherited = true;
        walk.remaining_keys.reset();
    }
}

}  // namespace korva
