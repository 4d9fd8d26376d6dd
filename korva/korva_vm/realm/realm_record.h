#pragma once
// The realm record as environments, calls and jobs read it: the global
// environment, the global object and the intrinsic prototypes they use. The
// realm code creates realms and fills the intrinsics; an Agent holds at most
// 256 realms.
#include <cstdint>
#include <string_view>

#include "korva/korva_vm/heap/handles.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct RealmKind { static constexpr std::string_view name = "Realm"; };
using RealmIndex = HeapIndex<RealmKind>;

inline constexpr uint32_t kMaxRealms = 256;

struct RealmRecord {
    uint32_t global_environment = 0;  // 0: none yet
    Value global_object = Value::empty();
    // The prototypes that property reads on primitives and the starts of
    // generator functions use (empty until the intrinsics exist).
    Value object_prototype = Value::empty();
    Value boolean_prototype = Value::empty();
    Value number_prototype = Value::empty();
    Value bigint_prototype = Value::empty();
    Value string_prototype = Value::empty();
    Value symbol_prototype = Value::empty();
    Value generator_prototype = Value::empty();
    Value async_generator_prototype = Value::empty();
    // The default prototypes of exotic objects that have no backing object
    // (empty until the intrinsics exist): functions, arrays, promises, maps,
    // sets, and errors by their ExceptionType.
    Value function_prototype = Value::empty();
    Value array_prototype = Value::empty();
    Value promise_prototype = Value::empty();
    Value map_prototype = Value::empty();
    Value set_prototype = Value::empty();
    Value error_prototypes[8] = {Value::empty(), Value::empty(), Value::empty(), Value::empty(),
                                 Value::empty(), Value::empty(), Value::empty(), Value::empty()};
};

}  // namespace korva
