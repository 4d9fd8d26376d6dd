#pragma once
// The layers of the source tree, bottom first:
//
//   platform                          operating-system services, C helpers
//   korva | vireolay | updater        the engine, the layout engine, the updater
//   sandbox                           the embedding, the runtime host, the widget engine
//   widget                            the renderer
//   helper | helper_ffi | stream      the serve loop, the flat entry, the pipe frames
//   native_host                       the process
//
// A module's own code may include its own top-level folder and the folders
// below it that the table allows; tests, benchmarks, fuzz targets and tools
// may include anything.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace layers {

// Why including `included` (a path rooted at the repository, as written in
// the include line) from `file` (rooted likewise) runs against the layers;
// nothing when it is allowed.
std::optional<std::string> include_violation(std::string_view file, std::string_view included);

// The quoted includes of one source text, in order.
std::vector<std::string> quoted_includes(std::string_view text);

// Every include against the layers in the tree at `root`, one line each
// ("file: includes x (why)").
std::vector<std::string> scan_tree(const std::filesystem::path& root);

}  // namespace layers
