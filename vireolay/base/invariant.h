#pragma once

#include <string_view>

namespace vireolay {

// Stops the process: a broken internal invariant of the layout engine.
// `place` names where it broke ("string_id::intern: total_bytes overflow").
[[noreturn]] void invariant_failed(std::string_view place);

}  // namespace vireolay
