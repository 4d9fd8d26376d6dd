// for-in: the key walk over an object and its prototype chain.
#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm_iteration_records.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/own_keys.h"
#include "korva/korva_vm/object/prototypes.h"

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

}  // namespace

// The walk record may be reached only through the parked Vm's top entry
// while script runs (a proxy trap): the entry's storage is not moved by a
// nested run, which works on its own Vm, and the collector rewrites it in
// place.
JsResult<std::optional<Value>> object_properties_step(Agent& agent, ObjectPropertiesIteratorRecord& walk) {
    for (PropertyKey k : walk.pending_keys) record_visited(agent, walk, k);
    walk.pending_keys.clear();
    for (;;) {
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        if (!walk.remaining_keys) {
            JsResult<std::vector<PropertyKey>> keys = own_property_keys(agent, walk.object);
            if (!keys) return fail(keys.error());
            std::vector<PropertyKey> kept;
            kept.reserve(keys->size());
            for (auto it = keys->rbegin(); it != keys->rend(); ++it)
                if (it->tag() != Tag::Symbol) kept.push_back(*it);
            walk.remaining_keys = std::move(kept);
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
            if (!own) return fail(own.error());
            key = PropertyKey{key_root.get(agent)};
            if (!*own) continue;
            record_visited(agent, walk, key);
            if (!(*own)->enumerable) continue;
            return std::optional<Value>{key.to_value(agent)};
        }
        JsResult<std::optional<Value>> prototype = internal_get_prototype_of(agent, walk.object);
        if (!prototype) return fail(prototype.error());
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
