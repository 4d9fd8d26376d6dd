#include "korva/korva_vm/object/prototypes.h"

#include <algorithm>
#include <vector>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/heap/shapes.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/proxy.h"

namespace korva {

namespace {

bool same_object(const Value& a, const Value& b) {
    return object_order(a, b) == 0;
}

bool same_prototype(const std::optional<Value>& a, const std::optional<Value>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || same_object(*a, *b);
}

bool less_object(const Value& a, const Value& b) {
    return object_order(a, b) < 0;
}

// Whether `target` is on the chain that starts at `from` (a Proxy ends the
// walk: its prototype is known only to its trap).
bool chain_reaches(Agent& agent, Value from, const Value& target) {
    for (Value at = from; at.is_object();) {
        if (same_object(at, target)) return true;
        std::optional<Value> next = try_get_prototype_of(agent, at);
        if (!next) return false;
        at = *next;
    }
    return false;
}

// After the prototype of `object` (whose backing object had the unique
// shape `shape`) changed from `old_prototype` to `prototype`: the ways that
// found a key on the old chain, and, for a new prototype object, the ways
// that found the key absent, are wrong for every shape whose chain passes
// `object`. With a null prototype such a way becomes an absent answer, else
// it is emptied.
void invalidate_caches(Agent& agent, Value object, uint32_t shape,
                       std::optional<Value> old_prototype, std::optional<Value> prototype) {
    Heap& heap = agent.heap;
    if (heap.prototype_change_counter == UINT64_MAX)
        panic("attempt to add with overflow: prototype change counter");
    ++heap.prototype_change_counter;
    // The ways below are rewritten: what the property sites remember from
    // them holds no longer.
    heap.advance_cache_generation();

    std::vector<Value> old_chain;
    for (std::optional<Value> p = old_prototype; p && p->is_object();
         p = try_get_prototype_of(agent, *p))
        old_chain.push_back(*p);
    std::sort(old_chain.begin(), old_chain.end(), less_object);

    LookupCaches& caches = heap.lookup_caches;
    const size_t count = std::min(caches.records.size(), caches.holders.size());
    std::vector<uint32_t> shapes;
    for (size_t r = 0; r < caches.records.size(); ++r)
        for (uint32_t s : caches.records[r].shape)
            if (s != 0) shapes.push_back(s);
    std::sort(shapes.begin(), shapes.end());
    shapes.erase(std::unique(shapes.begin(), shapes.end()), shapes.end());
    std::erase_if(shapes, [&](uint32_t s) {
        return s != shape && !chain_reaches(agent, heap.shapes[s].prototype, object);
    });
    if (shapes.empty()) return;

    for (size_t r = 0; r < count; ++r) {
        LookupCacheRecord& record = caches.records[r];
        for (uint32_t w = 0; w < 4; ++w) {
            if (record.shape[w] == 0 ||
                !std::binary_search(shapes.begin(), shapes.end(), record.shape[w]))
                continue;
            Value& holder = caches.holders[r][w];
            const bool stale =
                ((record.way[w] & kWayAbsent) && prototype) ||
                (holder.is_object() &&
                 std::binary_search(old_chain.begin(), old_chain.end(), holder, less_object));
            if (!stale) continue;
            if (!prototype) {
                record.way[w] = kWayAbsent;
            } else {
                record.shape[w] = 0;
                record.way[w] = 0;
            }
            holder = kNoObject;
        }
    }
}

}  // namespace

JsResult<bool> ordinary_set_prototype_of(Agent& agent, Value object,
                                         std::optional<Value> prototype) {
    if (object.tag() == Tag::Proxy || object.tag() == Tag::Module)
        panic(
            "ordinary_set_prototype_of: a Proxy or a module namespace has its own "
            "[[SetPrototypeOf]]");
    const std::optional<Value> current = Object::internal_prototype(agent, object);
    if (same_prototype(current, prototype)) return true;
    if (!Object::internal_extensible(agent, object)) return false;
    if (prototype) {
        // The cycle check, in a loop so that long chains need no native
        // stack; a Proxy or a module namespace ends it.
        for (std::optional<Value> p = prototype; p;) {
            if (same_object(*p, object)) return false;
            if (p->tag() == Tag::Proxy || p->tag() == Tag::Module) break;
            p = Object::internal_prototype(agent, *p);
        }
        // The new prototype gets a unique shape, so that a later change of
        // its own prototype happens in place and is seen by the caches.
        if (prototype->tag() != Tag::Proxy && prototype->tag() != Tag::Module) {
            const uint32_t holder = Object::create_backing_object(agent, *prototype);
            if (auto unique = OrdinaryObject::make_shape_unique(agent, holder); !unique)
                return fail(throw_allocation_error(agent, unique.error()));
        }
    }
    const uint32_t backing = Object::backing_object(agent, object);
    if (backing == 0) {
        Object::internal_set_prototype(agent, object, prototype);
        return true;
    }
    const uint32_t shape = OrdinaryObject::record(agent, backing).shape;
    Object::internal_set_prototype(agent, object, prototype);
    if (ObjectShape::is_unique(agent.heap, shape))
        invalidate_caches(agent, object, shape, current, prototype);
    return true;
}

JsResult<std::optional<Value>> internal_get_prototype_of(Agent& agent, Value object) {
    switch (object.tag()) {
        case Tag::Proxy: {
            RootScope scope(agent);
            return proxy_get_prototype_of(agent, object);
        }
        case Tag::Module:
            return std::optional<Value>{};
        default:
            return Object::internal_prototype(agent, object);
    }
}

JsResult<bool> internal_set_prototype_of(Agent& agent, Value object,
                                         std::optional<Value> prototype) {
    if (prototype && !prototype->is_object())
        panic("[[SetPrototypeOf]] with a prototype that is not an object");
    switch (object.tag()) {
        case Tag::Proxy: {
            RootScope scope(agent);
            return proxy_set_prototype_of(agent, object, prototype);
        }
        case Tag::Module:
            return !prototype.has_value();
        default:
            return ordinary_set_prototype_of(agent, object, prototype);
    }
}

}  // namespace korva
