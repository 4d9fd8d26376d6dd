#pragma once
// Stopping the process on a broken invariant or an unrecoverable failure.
#include <string_view>

namespace platform {

// Writes `message` and a line end to standard error, then aborts. Allocates
// nothing, so it is safe inside the allocator.
[[noreturn]] void fatal_stop(std::string_view message);

// Writes the parts one after the other, then a line end, then aborts.
[[noreturn]] void fatal_stop(std::string_view first, std::string_view second);

// Ends the process at once, without handlers or clean-up: the fast fail of
// the target platform. `code` says why (see FastFailCode).
[[noreturn]] void fast_fail(unsigned code);

enum FastFailCode : unsigned { kFastFailFatalAppExit = 7 };

// Writes `text` to standard error without allocating.
void write_stderr(std::string_view text);

}  // namespace platform
