#pragma once
// The operating system's cryptographic random source.
#include <cstddef>
#include <cstdint>

namespace platform {

// Fills `length` bytes at `buffer` with random bytes. Answers false when the
// source failed; the buffer's contents are then unspecified and must not be
// used as random.
bool random_bytes(uint8_t* buffer, size_t length);

}  // namespace platform
