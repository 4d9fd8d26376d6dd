// The abstract Iterator constructor.
#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/iterator_builtins.h"
#include "korva/korva_vm/heap/agent.h"

namespace korva {

JsResult<Value> iterator_constructor(Agent& agent, Value, std::span<Value>, Value new_target) {
    // An absent new target means a plain call without new.
    if (new_target.is_empty() || new_target.is_undefined())
        return fail(type_error(agent, messages::kIteratorConstructorRequiresNew));
    // Direct construction is refused too; a subclass passes, since its own constructor is the new
    // target.
    if (new_target.same_handle(active_function(agent)))
        return fail(type_error(agent, messages::kIteratorConstructorCanTUsed));
    // The intrinsic serves when new_target supplies no prototype object.
    return ordinary_create_from_constructor(agent, new_target, ProtoIntrinsic::Iterator);
}

}  // namespace korva
