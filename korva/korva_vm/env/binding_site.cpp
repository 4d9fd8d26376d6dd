/*
 * Turns a resolved variable reference into a small cache entry and later answers reads and writes
 * from that entry. compute_binding_site walks the environments once and picks a marker,
 * store_binding_site puts the result in an executable's table, and the read and put functions
 * check the entry against live records before they use it. Global-object entries share one stamp
 * record on the heap, so refreshing it for a different key makes entries that carry an earlier
 * counter miss. A miss is reported as false or 0 and leaves the binding unwritten, so the caller
 * has to resolve the name another way.
 */
#include "korva/korva_vm/env/binding_site.h"

#include <bit>

#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/global_environment.h"
#include "korva/korva_vm/heap/properties.h"

namespace korva {

namespace {

// The index is a position in a binding table, except at kSiteGlobalProperty sites, where it
// carries the stamp counter and the position travels in the offset.
constexpr BindingSitePart part(uint32_t index, uint16_t marker, uint16_t offset = 0) {
    return BindingSitePart{index, marker, offset};
}

// Panics instead of returning 0, so callers may use the result as a 1-based index, and
// global_lexical_site_environment can use 0 to mean a miss.
uint32_t running_global_environment(Agent& agent) {
    uint32_t realm = current_realm(agent);
    uint32_t global = agent.heap.realms[RealmIndex{realm}].global_environment;
    if (global == 0) panic("the running realm has no global environment");
    return global;
}

// The key position of `name` in an ordinary global object's keys when its
// value can be cached: a stored, non-empty value at a position below
// 0x2000, in a storage class of E10 or below. (Cached writes go through the
// element write, which refuses slots that are not plain writable data.)
std::optional<uint32_t> cacheable_global_property(Agent& agent, Value object, Value name) {
    if (object.tag() != Tag::Object) return std::nullopt;
    uint32_t index = object.heap_index();
    auto p = OrdinaryObject::find_property(agent, index, PropertyKey{name});
    // The bound also makes the later cast to uint16_t lossless: position 8191 is accepted and 8192
    // is not.
    if (!p || *p >= kSiteMaxGlobalOffset) return std::nullopt;
    ElementsVector values = OrdinaryObject::values_vector(agent, index);
    // The length test has to come before the element read below, which indexes the storage
    // directly.
    if (*p >= values.len || uint8_t(values.cls) > kSiteMaxStorageClass) return std::nullopt;
    if (agent.heap.elements.get(values)[*p].is_empty()) return std::nullopt;
    return *p;
}

// Whether the running context is in the realm the stamp was issued for
// (always so while the Agent has one realm); read in place, since every
// write and read through a global site asks.
bool in_stamped_realm(const Agent& agent, const GlobalBindingStamp& s) {
    if (agent.global_binding_any_realm == 1) return true;
    // With no running context there is no realm to compare, so the answer is false and the site
    // misses.
    return !agent.execution_context_stack.empty() &&
           agent.execution_context_stack.back().realm == s.realm;
}

}  // namespace

uint8_t property_storage_class(Agent& agent, uint32_t shape_value) {
    return uint8_t(agent.heap.shapes[shape_value].values_class);
}

uint32_t refresh_global_binding_stamp(Agent& agent, const GlobalBindingStampKey& key) {
    GlobalBindingStamp& s = agent.heap.global_binding_stamp;
    // The whole key must match for the counter to be reused. If only declarative_count differs,
    // say 4 became 5, a counter of 7 becomes 8 and sites holding 7 stop matching.
    if (!s.is_empty() && s.realm == key.realm && s.global_environment == key.global_environment &&
        s.global_object == key.global_object && s.shape == key.shape &&
        s.declarative == key.declarative && s.declarative_count == key.declarative_count &&
        s.storage_class == key.storage_class)
        return s.counter;
    uint32_t old = s.counter;
    if (s.counter != UINT32_MAX) ++s.counter;
    // The last counter value is not tied to a key. From 4294967293 the counter moves to 4294967294
    // and the key is recorded; from 4294967294 it moves to 4294967295 and the record is cleared,
    // because a counter that can no longer advance could not tell two keys apart.
    if (old < UINT32_MAX - 1) {
        s.realm = key.realm;
        s.global_environment = key.global_environment;
        s.global_object = key.global_object;
        s.shape = key.shape;
        s.declarative = key.declarative;
        s.declarative_count = key.declarative_count;
        s.storage_class = key.storage_class;
        const ElementArrayKey cls{key.storage_class};
        const bool in_column = !is_empty_class(cls) && !is_boxed_class(cls);
        // Column and shift are derived from the storage class and must change together with it.
        // For a capacity that is a power of two the shift is its logarithm: 16 gives 4.
        s.column = in_column ? &agent.heap.elements.values(cls) : nullptr;
        s.column_shift = in_column ? uint8_t(std::countr_zero(capacity(cls))) : 0;
    } else {
        s.clear();
    }
    return s.counter;
}

BindingSitePart compute_binding_site(Agent& agent, const Reference& reference,
                                     bool allow_global_caching) {
    if (!reference.is_variable())
        return part(0, allow_global_caching ? kSiteNotVariable : kSiteNotCacheable);
    EnvironmentIndex env = reference.environment;
    Value name = reference.name;
    if (env.kind == EnvironmentKind::Global) {
        if (!allow_global_caching) return part(0, kSiteNotCacheable);
        uint32_t global = running_global_environment(agent);
        // Global lexical sites are later looked up in the running realm's global environment, so a
        // position taken from another realm's record would be applied to the wrong table.
        if (global != env.index) return part(0, kSiteNotCacheable);
        GlobalEnvironmentRecord& g = global_record(agent, global);
        uint32_t declarative = g.declarative;
        Value object = object_record(agent, g.object_record).binding_object;
        // Lexical bindings are searched before the global object because a global let, const or
        // class hides a property of the same name.
        if (auto p = find_key_index(declarative_record(agent, declarative), BindingKey::of(name)))
            return part(*p, kSiteGlobalLexical);
        auto offset = cacheable_global_property(agent, object, name);
        if (!offset) return part(0, kSiteGlobalUncached);
        uint32_t shape = OrdinaryObject::record(agent, object.heap_index()).shape;
        GlobalBindingStampKey key{current_realm(agent),
                                  global,
                                  object.heap_index(),
                                  shape,
                                  declarative,
                                  uint32_t(declarative_record(agent, declarative).bindings.size()),
                                  property_storage_class(agent, shape)};
        return part(refresh_global_binding_stamp(agent, key), kSiteGlobalProperty,
                    uint16_t(*offset));
    }
    EnvironmentIndex at = running_context(agent).lexical_environment;
    BindingKey key = BindingKey::of(name);
    // Counts outer links from the running lexical environment. A name at position 3 of the record
    // two links up gives index 3 and depth 2, which binding_at_depth_site follows again in the
    // same way.
    for (uint32_t depth = 0;; ++depth) {
        uint32_t declarative = 0;
        if (at.kind == EnvironmentKind::Declarative) declarative = at.index;
        if (at.kind == EnvironmentKind::Function)
            declarative = function_record(agent, at.index).declarative;
        // Environments that are neither declarative nor function records leave the index at 0. The
        // walk gives up there, since a site records just a link count and a position.
        if (declarative == 0) return part(0, kSiteNotCacheable);
        DeclarativeEnvironmentRecord& record = declarative_record(agent, declarative);
        if (at == env) {
            auto p = find_key_index(record, key);
            if (!p) return part(0, kSiteNotCacheable);
            return part(*p, uint16_t(depth));
        }
        at = record.outer;
        // The deepest record examined is at depth 0xFFF9; one more link would run towards the
        // values used as markers.
        if (at.is_none() || depth + 1 > kSiteMaxDepth) return part(0, kSiteNotCacheable);
    }
}

void store_binding_site(Agent& agent, uint32_t executable_slot, uint32_t site, BindingSitePart p) {
    uint32_t executable;
    {
        // The borrow of the root table ends with this block, so it is no longer held when the
        // interpreter hooks run; the plain index is all that leaves it.
        auto roots = agent.scoped_roots.borrow();
        if (executable_slot >= roots->size()) panic("Attempted to access dropped Scoped");
        RootEntry e = (*roots)[executable_slot];
        if (e.kind != kRootExecutable || e.index == 0)
            panic("Attempted to convert mismatched Scoped");
        executable = e.index;
    }
    auto& ops = interpreter_operations(agent);
    if (!ops.binding_site_count || !ops.write_binding_site)
        interpreter_operation_missing("write_binding_site");
    if (site >= ops.binding_site_count(agent, executable)) return;
    ops.write_binding_site(agent, executable, site, p);
}

bool try_put_cached_global_binding(Agent& agent, BindingSitePart p, Value name, Value value) {
    if (p.depth_or_marker == kSiteGlobalLexical) {
        uint32_t global = running_global_environment(agent);
        DeclarativeEnvironmentRecord& d =
            declarative_record(agent, global_record(agent, global).declarative);
        if (p.index >= d.bindings.size()) return false;
        Binding& b = d.bindings[p.index];
        // The position alone proves nothing, so the name is compared again. Immutable and
        // uninitialized bindings are also refused, which leaves the errors for those writes to the
        // caller's full path.
        if (!(b.name == BindingKey::of(name)) || !b.mutable_ || b.value.is_empty()) return false;
        b.value = value;
        return true;
    }
    if (p.depth_or_marker == kSiteGlobalProperty) {
        GlobalBindingStamp& s = agent.heap.global_binding_stamp;
        if (s.is_empty() || s.counter != p.index) return false;
        if (!in_stamped_realm(agent, s)) return false;
        const auto& objects = agent.heap.objects.items();
        // Object indexes are 1-based, hence the subtraction; an index of 0 wraps to the largest
        // value and fails the range test.
        if (!holds_position(objects, s.global_object - 1u)) return false;
        const OrdinaryObject& global = objects[s.global_object - 1];
        if (global.shape != s.shape) return false;
        // While the stamp holds, the global object's storage keeps the
        // stamped class and the site's key at its offset (the read sites
        // rely on it too): a slot that the write cache has proved plain
        // writable data (or one in a storage of default attributes) is
        // written in place.
        if (const ElementArrayKey cls{s.storage_class}; !is_empty_class(cls)) {
            ElementArray& array = agent.heap.elements.values(cls);
            Value* slot;
            if (!array.slots.slot_at(global.values, p.offset, slot) || slot->is_empty())
                return false;
            // Storage without descriptors has default attributes throughout and can be written at
            // once. Otherwise this exact slot must be in the write cache, or control goes on to
            // the checked write below.
            if (!array.has_descriptors_bit(global.values) ||
                array.write_cache.holds(global.values, p.offset)) {
                *slot = value;
                return true;
            }
        }
        // Reached for an empty storage class or a slot not yet proved writable; try_set_existing
        // then decides, and its answer is passed on.
        ElementsVector values = OrdinaryObject::values_vector(agent, s.global_object);
        if (p.offset >= values.len) return false;
        return agent.heap.elements.try_set_existing(values, p.offset, value);
    }
    return false;
}

uint32_t global_lexical_site_environment(Agent& agent, BindingSitePart p, Value name) {
    if (p.depth_or_marker != kSiteGlobalLexical) return 0;
    uint32_t global = running_global_environment(agent);
    DeclarativeEnvironmentRecord& d =
        declarative_record(agent, global_record(agent, global).declarative);
    if (p.index >= d.bindings.size() || !(d.bindings[p.index].name == BindingKey::of(name)))
        return 0;
    return global;
}

void invalid_site_environment_panic() {
    panic("Invalid environment handle");
}

bool read_binding_value_at_site(Agent& agent, BindingSitePart p, Value name, Value& out) {
    // One comparison separates depths from markers, since the markers all lie above kSiteMaxDepth.
    // A value that is neither, such as 0xFFFA, ends at the final return as a miss.
    if (p.depth_or_marker <= kSiteMaxDepth) {
        const Binding* binding =
            binding_at_depth_site(agent, running_context(agent).lexical_environment, p, name);
        if (binding == nullptr) return false;
        out = binding->value;
        // On this path, as on the global-property path, `out` may already have been overwritten
        // with an empty value when false is returned, so callers must go by the result and not by
        // `out`.
        return !out.is_empty();
    }
    BindingKey key = BindingKey::of(name);
    if (p.depth_or_marker == kSiteGlobalLexical) {
        uint32_t global = running_global_environment(agent);
        DeclarativeEnvironmentRecord& d =
            declarative_record(agent, global_record(agent, global).declarative);
        if (p.index >= d.bindings.size() || !(d.bindings[p.index].name == key) ||
            d.bindings[p.index].value.is_empty())
            return false;
        out = d.bindings[p.index].value;
        return true;
    }
    if (p.depth_or_marker == kSiteGlobalProperty) {
        GlobalBindingStamp& s = agent.heap.global_binding_stamp;
        if (s.is_empty() || s.counter != p.index) return false;
        if (!in_stamped_realm(agent, s)) return false;
        // A changed shape means the recorded offset may belong to another key, so the site misses
        // before the storage is looked at.
        if (OrdinaryObject::record(agent, s.global_object).shape != s.shape) return false;
        ElementsVector values = OrdinaryObject::values_vector(agent, s.global_object);
        if (p.offset >= values.len) return false;
        out = agent.heap.elements.get(values)[p.offset];
        return !out.is_empty();
    }
    return false;
}

Value fetch_constant(Agent& agent, uint32_t executable_slot, uint32_t index) {
    uint32_t executable;
    {
        auto roots = agent.scoped_roots.borrow();
        if (executable_slot >= roots->size()) panic("Attempted to access dropped Scoped");
        RootEntry e = (*roots)[executable_slot];
        if (e.kind != kRootExecutable || e.index == 0)
            panic("Attempted to convert mismatched Scoped");
        executable = e.index;
    }
    auto& ops = interpreter_operations(agent);
    // The validity check runs if the hook is installed, while the constants hook below is
    // required.
    if (ops.is_executable && !ops.is_executable(agent, executable))
        invalid_handle_panic("Executable(" + std::to_string(executable) + ")");
    if (!ops.constants) interpreter_operation_missing("constants");
    std::span<const Value> constants = ops.constants(agent, executable);
    if (index >= constants.size()) panic("index out of bounds: constant of an Executable");
    // Returns a copy of the value, so the caller does not depend on the span staying valid. With
    // three constants, indexes 0 to 2 are accepted and 3 panics.
    return constants[index];
}

}  // namespace korva
