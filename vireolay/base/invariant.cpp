/*
 * Hands the broken place to platform::fatal_stop, behind a fixed prefix.
 */
#include "vireolay/base/invariant.h"

#include "platform/system/fatal.h"

namespace vireolay {

void invariant_failed(std::string_view place) {
    platform::fatal_stop("vireolay: broken invariant: ", place);
}

}  // namespace vireolay
