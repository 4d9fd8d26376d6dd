#pragma once
// What the compiler asks of the object model: the property-lookup cache of a
// key (one shared handle per key for the whole Agent) and the template object
// of a RegExp literal. The object model installs its table of operations;
// until then the embedding or a test supplies one.
#include <cstdint>

#include "korva/korva_vm/value/property_key.h"
#include "korva/korva_vm/value/value.h"

namespace korva {
struct Agent;
}

namespace korva::bytecode {

struct CompileServices {
    void* data = nullptr;
    // The u32 handle of the key's lookup cache, created on first use.
    uint32_t (*lookup_cache_for_key)(void* data, Agent& agent, PropertyKey key) = nullptr;
    // A new RegExp object for the pattern String and the flag bits; the
    // literal's evaluations copy it.
    Value (*create_reg_exp)(void* data, Agent& agent, Value pattern, uint8_t flags) = nullptr;
};

}  // namespace korva::bytecode
