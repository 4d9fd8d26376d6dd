#pragma once
// Waiting for the client that started the update to end.
#include <cstdint>

#include "updater/context.h"

namespace updater {

// Waits up to 5000 ms for the process with this id and creation time, then
// terminates it and waits 5000 ms more. 0 when it is gone (or the id now
// names another process), 87 for refused arguments, 1460 when it outlived
// its termination, else the error of the call that failed.
uint32_t waitForUpdateParent(Context& ctx, uint32_t processId, uint64_t creationTime);

}  // namespace updater
