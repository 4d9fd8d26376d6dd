#pragma once
// Stops the process on a broken engine invariant. No script can reach these
// stops; they are never turned into JavaScript errors.
#include <source_location>
#include <string_view>

namespace korva {

[[noreturn]] void panic(std::string_view message,
                        std::source_location where = std::source_location::current());

}  // namespace korva
