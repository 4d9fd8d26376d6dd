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
    // The u32 handle of the shape of an object literal: the prototype (null
    // or the realm's Object.prototype) and the keys in order.
    uint32_t (*shape_for_object_literal)(void* data, Agent& agent, bool null_prototype,
                                         const PropertyKey* keys, uint32_t count) = nullptr;
    // A tagged template site's object: a frozen Array of the cooked Strings
    // (undefined where a part has an invalid escape) with a frozen `raw`
    // Array of the raw Strings. Created once per site while compiling.
    Value (*create_template_object)(void* data, Agent& agent, const Value* cooked, const Value* raw,
                                    uint32_t count) = nullptr;
    // %Function.prototype% of the running realm: the constructor parent of a
    // class whose heritage evaluates to null.
    Value (*function_prototype)(void* data, Agent& agent) = nullptr;
};

}  // namespace korva::bytecode
