/*
 * Checks a source tree's quoted includes against a fixed table of which top-level folder may use
 * which. scan_tree walks the folder of each table row, hands the text of its source files to
 * quoted_includes, and passes each path found there to include_violation, which looks up both ends
 * by their first path component. Paths are compared as text with forward slashes, relative to the
 * root, so the scan brings file names into that form first.
 */
#include "tools/layers/layers.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <sstream>

namespace layers {
namespace {

// A row with fewer than nine names ends in empty views. include_violation returns on an empty
// target before it searches, so they match nothing.
struct Layer {
    std::string_view folder;
    // The top-level folders this one's code may include, itself among them.
    std::array<std::string_view, 9> may_use;
};

// Permission is not inherited: a folder reaches what its own row lists and no more. The
// native_host row fills all nine slots, so a tenth name needs a larger array.
constexpr std::array<Layer, 10> kLayers = {{
    {"platform", {"platform"}},
    {"korva", {"korva", "platform"}},
    {"vireolay", {"vireolay", "platform"}},
    {"updater", {"updater", "platform"}},
    {"sandbox", {"sandbox", "korva", "platform"}},
    {"widget", {"widget", "sandbox", "vireolay", "korva", "platform"}},
    {"helper",
     {"helper", "helper_ffi", "stream", "widget", "sandbox", "vireolay", "korva", "platform"}},
    {"helper_ffi",
     {"helper", "helper_ffi", "stream", "widget", "sandbox", "vireolay", "korva", "platform"}},
    {"stream",
     {"helper", "helper_ffi", "stream", "widget", "sandbox", "vireolay", "korva", "platform"}},
    {"native_host",
     {"native_host", "helper", "helper_ffi", "stream", "widget", "sandbox", "vireolay", "korva",
      "platform"}},
}};

// "korva/korva_vm/vm.cpp" gives "korva"; a bare "vm_inline.h" gives an empty view.
std::string_view top_folder(std::string_view path) {
    const size_t slash = path.find('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// The pointer leads into the constant table, so it stays valid; null means the table does not
// govern the folder.
const Layer* layer_of(std::string_view folder) {
    for (const Layer& layer : kLayers) {
        if (layer.folder == folder) return &layer;
    }
    return nullptr;
}

// Test code sits in a folder named tests at any depth.
bool is_test_code(std::string_view file) {
    return file.find("/tests/") != std::string_view::npos;
}

}  // namespace

std::optional<std::string> include_violation(std::string_view file, std::string_view included) {
    if (is_test_code(file)) return std::nullopt;
    const Layer* from = layer_of(top_folder(file));
    if (from == nullptr) return std::nullopt;
    const std::string_view target = top_folder(included);
    // Includes of a file beside the includer, or of a library header, are
    // not rooted at the repository.
    if (target.empty() || layer_of(target) == nullptr) return std::nullopt;
    // The own folder passes through this search too, which is why each row must name itself.
    if (std::find(from->may_use.begin(), from->may_use.end(), target) != from->may_use.end()) {
        return std::nullopt;
    }
    return std::string(from->folder) + " may not use " + std::string(target);
}

// Works line by line and evaluates no conditionals, so an include in an inactive #if branch is
// returned too.
std::vector<std::string> quoted_includes(std::string_view text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        // Advances before the checks, so that each continue below still moves to the next line.
        at = end + 1;
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] != '#') continue;
        line.remove_prefix(first + 1);
        const size_t word = line.find_first_not_of(" \t");
        if (word == std::string_view::npos || line.substr(word, 7) != "include") continue;
        line.remove_prefix(word + 7);
        const size_t open = line.find_first_not_of(" \t");
        // Angle-bracket includes stop here, and so does include_next, whose first seven letters
        // passed the comparison above.
        if (open == std::string_view::npos || line[open] != '"') continue;
        const size_t close = line.find('"', open + 1);
        if (close == std::string_view::npos) continue;
        out.emplace_back(line.substr(open + 1, close - open - 1));
    }
    return out;
}

std::vector<std::string> scan_tree(const std::filesystem::path& root) {
    std::vector<std::string> found;
    for (const Layer& layer : kLayers) {
        const std::filesystem::path base = root / std::string(layer.folder);
        std::error_code ec;
        if (!std::filesystem::is_directory(base, ec)) continue;
        for (auto it = std::filesystem::recursive_directory_iterator(base, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file()) continue;
            const std::string ext = it->path().extension().string();
            if (ext != ".h" && ext != ".cpp" && ext != ".inc") continue;
            // generic_string gives forward slashes on Windows too, which top_folder and
            // is_test_code search for.
            const std::string file = std::filesystem::relative(it->path(), root).generic_string();
            std::ifstream in(it->path(), std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            for (const std::string& included : quoted_includes(text)) {
                if (auto why = include_violation(file, included)) {
                    found.push_back(file + ": includes " + included + " (" + *why + ")");
                }
            }
        }
    }
    // Directory iteration has no specified order; sorting makes the report repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace layers
