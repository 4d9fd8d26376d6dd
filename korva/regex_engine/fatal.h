// Stops the process on a broken internal invariant of the engine.
//
// The engine takes its memory from the standard allocator, which the helper
// routes through its metered allocator. Its public operations are noexcept,
// so an allocation that is refused stops the process instead of unwinding
// into the caller.
#pragma once

namespace korva::regex_engine {

[[noreturn]] void regex_fatal(const char* message);

// Prefix of the messages of invariants that no pattern or subject reaches.
inline constexpr const char* kUnreachable = "internal error: entered unreachable code: ";

[[noreturn]] void regex_unreachable(const char* what);

}  // namespace korva::regex_engine
