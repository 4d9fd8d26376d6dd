#pragma once
// The one flat entry point between the host layer and the engine side.
#include <cstdint>

#include "sandbox/host_callbacks/ops.h"

extern "C" {

// Serves one session over `stream`. Null with *out_length 0 when the
// session ended without error; otherwise a block of exactly *out_length
// bytes holding the error text (not NUL-terminated), to be given back with
// mw_helper_free_text. A null out_length returns null and does nothing.
const uint8_t* mw_helper_serve(const HostStreamOps* stream, const HostPlatformOps* platform,
                               const uint8_t* version, int32_t version_length,
                               const LockdownHook* lockdown, uint8_t with_micros_clock,
                               uint32_t* out_length);

// Releases a text returned by mw_helper_serve, with the length it reported.
void mw_helper_free_text(const uint8_t* text, uint32_t length);

}  // extern "C"
