#pragma once
// Binding-site caches: where an identifier of a piece of code was found,
// remembered in the Executable's binding-site table so that later reads and
// writes skip the environment walk. The cacheable part of a site
// (`BindingSitePart`) says, by its depth-or-marker field:
//   0 .. 0xFFF9  a declarative binding that many outer links up, at `index`
//   0xFFFB       a global name that is neither lexical nor cacheable
//   0xFFFC       a data property of the global object: `index` is a stamp,
//                `offset` the key's position in the global object's keys
//   0xFFFD       a global lexical binding at `index`
//   0xFFFE       not cacheable
//   0xFFFF       not a Variable reference
#include <cstdint>
#include <optional>

#include "korva/korva_vm/base/vector_position.h"
#include "korva/korva_vm/env/reference.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/interpreter_operations.h"

namespace korva {

inline constexpr uint16_t kSiteMaxDepth = 0xFFF9;
inline constexpr uint16_t kSiteGlobalUncached = 0xFFFB;
inline constexpr uint16_t kSiteGlobalProperty = 0xFFFC;
inline constexpr uint16_t kSiteGlobalLexical = 0xFFFD;
inline constexpr uint16_t kSiteNotCacheable = 0xFFFE;
inline constexpr uint16_t kSiteNotVariable = 0xFFFF;

// Global-object properties at key positions from here on are not cached.
inline constexpr uint32_t kSiteMaxGlobalOffset = 0x2000;
// Nor are those whose value storage is of a class above E10.
inline constexpr uint8_t kSiteMaxStorageClass = 10;

BindingSitePart compute_binding_site(Agent& agent, const Reference& reference,
                                     bool allow_global_caching);

// Writes the part into site `site` of the Executable in scoped-roots slot
// `executable_slot` (root kind 128); a site past the table writes nothing.
void store_binding_site(Agent& agent, uint32_t executable_slot, uint32_t site,
                        BindingSitePart part);

// The capacity class of the value storage of objects of a shape.
uint8_t property_storage_class(Agent& agent, uint32_t shape_value);

struct GlobalBindingStampKey {
    uint32_t realm = 0;
    uint32_t global_environment = 0;
    uint32_t global_object = 0;
    uint32_t shape = 0;
    uint32_t declarative = 0;
    uint32_t declarative_count = 0;
    uint8_t storage_class = 0;
};
// The stamp for the key: the counter unchanged when the record holds this
// key, else a new counter (which stays at 2^32 - 1 once there).
uint32_t refresh_global_binding_stamp(Agent& agent, const GlobalBindingStampKey& key);

// Writes through a 0xFFFD or 0xFFFC site and answers whether it did.
bool try_put_cached_global_binding(Agent& agent, BindingSitePart part, Value name, Value value);

// The running realm's global environment while its declarative part holds
// a binding bearing the name at a 0xFFFD site's position (initialized or
// not); 0 otherwise.
uint32_t global_lexical_site_environment(Agent& agent, BindingSitePart part, Value name);

[[noreturn]] void invalid_site_environment_panic();

// The binding of a depth site (0 .. kSiteMaxDepth): the one at the site's
// position of the declarative record that many outer links above `at`,
// when that record's table holds one bearing the name (its key `key`);
// null otherwise, and when a link on the way is no declarative or function
// record. The record, when `record` is given, goes there. Inline: the loop
// reads and writes closure variables through it, and the table is looked
// at where the walk ends, so that its other ends are not tested again.
[[gnu::always_inline]] inline Binding* binding_at_depth_site(
    Agent& agent, EnvironmentIndex at, BindingSitePart p, BindingKey key,
    DeclarativeEnvironmentRecord** record = nullptr) {
    std::vector<DeclarativeEnvironmentRecord>& declaratives =
        agent.heap.environments.declarative.items();
    for (uint32_t hops = p.depth_or_marker;; --hops) {
        uint32_t declarative;
        if (at.kind == EnvironmentKind::Declarative) [[likely]] {
            declarative = at.index;
        } else if (at.kind == EnvironmentKind::Function) {
            const std::vector<FunctionEnvironmentRecord>& functions =
                agent.heap.environments.function.items();
            if (at.index == 0 || !holds_position(functions, at.index - 1)) [[unlikely]]
                invalid_site_environment_panic();
            declarative = functions[at.index - 1].declarative;
            if (declarative == 0) return nullptr;
        } else {
            return nullptr;
        }
        // Indexes are 1-based: a declarative index 0 wraps past the vector.
        if (!holds_position(declaratives, uint32_t(declarative - 1))) [[unlikely]]
            invalid_site_environment_panic();
        DeclarativeEnvironmentRecord& r = declaratives[declarative - 1];
        if (hops == 0) {
            if (!holds_position(r.bindings, p.index)) return nullptr;
            Binding& binding = r.bindings[p.index];
            if (!(binding.name == key)) return nullptr;
            if (record != nullptr) *record = &r;
            return &binding;
        }
        at = r.outer;
    }
}
[[gnu::always_inline]] inline Binding* binding_at_depth_site(Agent& agent, EnvironmentIndex at,
                                                             BindingSitePart p, Value name) {
    return binding_at_depth_site(agent, at, p, BindingKey::of(name));
}

// Reads through a site: a declarative binding `depth` outer links above the
// running lexical environment whose entry at `index` bears the name, or a
// global lexical binding or global-object property by the rules of their
// markers; empty is a miss.
// `read_binding_value_at_site` is the same with the value in `out` (false
// on a miss), the form of the loop's hot paths.
bool read_binding_value_at_site(Agent& agent, BindingSitePart part, Value name, Value& out);
inline std::optional<Value> get_binding_value_at_site(Agent& agent, BindingSitePart part,
                                                      Value name) {
    Value v;
    if (!read_binding_value_at_site(agent, part, name, v)) return std::nullopt;
    return v;
}

// Executable::fetch_constant: constant `index` of the Executable in
// scoped-roots slot `executable_slot`.
Value fetch_constant(Agent& agent, uint32_t executable_slot, uint32_t index);

}  // namespace korva
