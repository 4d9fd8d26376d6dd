#pragma once
// The byte streams that values and property keys feed to the engine's hash
// functions.
#include <cstdint>

#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/value/property_key.h"

namespace korva {

// Feeds the value's byte stream to `hasher` (`Value::hash`).
void hash_value(Agent& agent, Value value, SipHasher13& hasher);
// The finished SipHash of a value, under the process keys.
uint64_t sip_hash_value(Agent& agent, Value value);
// The SipHash of a property key (`hash_value_for_table`).
uint64_t hash_value_for_table(Agent& agent, PropertyKey key);
void hash_property_key(Agent& agent, PropertyKey key, SipHasher13& hasher);
// The seeded multiply-fold hash of a property key (shape transitions).
uint64_t fold_hash_property_key(PropertyKey key, uint64_t seed, uint64_t multiplier);

}  // namespace korva
