#pragma once
// Test-only: writes a parse tree in the line format of the public tree
// construction conformance data ("| <html>", two spaces per level,
// attributes sorted, template contents under "content").
#include <string>
#include <string_view>

#include "vireolay/html_parser/mod.h"

namespace vireolay::html_parser::testing_support {

// One line per node, each ending in a newline.
std::string dump_tree(std::string_view source, const ParseOutput& output);

// The element's name as the dump shows it (without the namespace prefix).
std::string element_name(std::string_view source, const ParseOutput& output, uint32_t index);

}  // namespace vireolay::html_parser::testing_support
