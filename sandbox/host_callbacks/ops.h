#pragma once
// The plain tables of function pointers that the host layer hands to the
// engine side through mw_helper_serve. Only pointers, integers and these
// tables cross that boundary.
#include <cstdint>

extern "C" {

// The byte stream to the client.
struct HostStreamOps {
    void* context;
    // Blocks until at least one byte is there; stores up to `length` bytes.
    // Answers the count, 0 for the end of the stream or a failure.
    uint32_t (*read)(void* context, uint8_t* buffer, uint32_t length);
    // Writes all `length` bytes; true when all went out.
    bool (*write)(void* context, const uint8_t* bytes, uint32_t length);
    // Makes a pending and every later read and write fail at once.
    void (*shutdown)(void* context);
};

// Clocks, the time zone and random bytes.
struct HostPlatformOps {
    void* context;
    double (*thread_cpu_seconds)(void* context);
    double (*steady_seconds)(void* context);
    uint64_t (*steady_micros)(void* context);
    int32_t (*time_zone_offset)(void* context, int64_t utc_seconds);
    // Fills the buffer with cryptographically random bytes; a negative
    // answer is a failure.
    int32_t (*random)(void* context, uint8_t* buffer, uint32_t length);
};

// The lock-down procedure: a null answer or a length <= 0 is success,
// otherwise the answered bytes are the failure text.
struct LockdownHook {
    void* context;
    const uint8_t* (*callback)(void* context, int32_t* out_length);
};

}  // extern "C"
