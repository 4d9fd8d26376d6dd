// Stops the process on a broken internal invariant of the engine.
//
// The engine takes its memory from the standard allocator, which the programs
// route through the metered allocator (korva_meter's global operator new, which
// stops the process when the heap refuses). The engine's public operations are
// noexcept as well, so a refused allocation never unwinds into a caller.
#pragma once

namespace korva::regex_engine {

[[noreturn]] void regex_fatal(const char* message);

// Prefix of the messages of invariants that no pattern or subject reaches.
inline constexpr const char* kUnreachable = "internal error: entered unreachable code: ";

[[noreturn]] void regex_unreachable(const char* what);

}  // namespace korva::regex_engine
