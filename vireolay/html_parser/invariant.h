#pragma once
// Stops the process when an internal invariant of the HTML parser is broken.
// No input reaches these: only a defect of the parser itself does.
#include <string_view>

namespace vireolay::html_parser {

[[noreturn]] void stop_broken_invariant(std::string_view message);

}  // namespace vireolay::html_parser
