// Runs the public html5lib tree-construction conformance data through the
// parser and compares the trees (errors are this parser's own and are not
// compared). Fragment cases and scripting-on cases are skipped: the parser
// has neither. Every other case that does not match is listed below with the
// reason this parser differs.
#include "mw_paths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "vireolay/html_parser/mod.h"
#include "vireolay/html_parser/tests/tree_dump.h"

namespace vireolay::html_parser {
namespace {

struct TreeCase {
    std::string file;
    uint32_t line = 0;  // of the #data line
    std::string data;
    std::string document;
    bool fragment = false;
    bool scripting = false;
};

std::filesystem::path html5lib_tree_data_dir() {
    for (const char* candidate :
         {MW_SOURCE_DIR "/../shared/testdata/html5lib/tree-construction",
          MW_SOURCE_DIR "/../../shared/testdata/html5lib/tree-construction"}) {
        if (std::filesystem::is_directory(candidate)) return candidate;
    }
    return MW_SOURCE_DIR "/../shared/testdata/html5lib/tree-construction";
}

// Splits a .dat file into its cases. A section runs from its "#name" line
// to the next section line; the document section runs to the blank line
// that precedes the next "#data" (or the end of the file).
std::vector<TreeCase> read_cases(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    std::vector<std::string> lines;
    {
        size_t start = 0;
        while (start <= text.size()) {
            const size_t end = text.find('\n', start);
            if (end == std::string::npos) {
                if (start < text.size()) lines.push_back(text.substr(start));
                break;
            }
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }
    std::vector<TreeCase> cases;
    size_t i = 0;
    while (i < lines.size()) {
        if (lines[i] != "#data") {
            ++i;
            continue;
        }
        TreeCase c;
        c.file = path.filename().string();
        c.line = static_cast<uint32_t>(i + 1);
        ++i;
        std::string section = "#data";
        std::vector<std::string> data_lines, document_lines;
        for (; i < lines.size(); ++i) {
            const std::string& l = lines[i];
            if (l == "#data") break;
            if (!l.empty() && l[0] == '#' && (section != "#document" || l.rfind("#", 0) == 0) &&
                (l == "#errors" || l == "#new-errors" || l == "#document" ||
                 l == "#document-fragment" || l == "#script-on" || l == "#script-off")) {
                section = l;
                if (l == "#document-fragment") c.fragment = true;
                if (l == "#script-on") c.scripting = true;
                continue;
            }
            if (section == "#data") data_lines.push_back(l);
            if (section == "#document") document_lines.push_back(l);
        }
        for (size_t k = 0; k < data_lines.size(); ++k) c.data += (k ? "\n" : "") + data_lines[k];
        while (!document_lines.empty() && document_lines.back().empty()) document_lines.pop_back();
        for (const std::string& l : document_lines) c.document += l + "\n";
        cases.push_back(std::move(c));
    }
    return cases;
}

// Cases whose tree differs, by file and line of "#data", with the reason.
const std::map<std::string, std::string>& known_differences() {
    // In select, start tags other than option, optgroup, hr, select, input,
    // keygen, textarea, script and template are ignored; the data follows a
    // later revision that keeps them inside the select.
    static const std::string kSelectRules = "in select ignores other start tags";
    // The SVG attribute table still maps contentScriptType, contentStyleType
    // and filterRes.
    static const std::string kSvgAttributeTable =
        "the SVG attribute table includes names the data drops";
    static const std::map<std::string, std::string> known = {
        {"menuitem-element.dat:161", kSelectRules},
        {"tests1.dat:355", kSelectRules},
        {"tests1.dat:1533", kSelectRules},
        {"tests10.dat:35", kSelectRules},
        {"tests10.dat:46", kSelectRules},
        {"tests10.dat:259", kSelectRules},
        {"tests10.dat:284", kSelectRules},
        {"tests11.dat:137", kSvgAttributeTable},
        {"tests11.dat:274", kSvgAttributeTable},
        {"tests11.dat:288", kSvgAttributeTable},
        {"tests11.dat:302", kSvgAttributeTable},
        {"tests7.dat:443", kSelectRules},
        {"tests9.dat:48", kSelectRules},
        {"tests9.dat:59", kSelectRules},
        {"tests9.dat:299", kSelectRules},
        {"tests9.dat:324", kSelectRules},
    };
    return known;
}

TEST(Html5libTreeConstruction, TreesMatch) {
    const std::filesystem::path dir = html5lib_tree_data_dir();
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << "no tree-construction conformance data at " << dir;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".dat") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    std::set<std::string> seen_known;
    uint32_t compared = 0;
    for (const auto& file : files) {
        for (const TreeCase& c : read_cases(file)) {
            if (c.fragment || c.scripting) continue;
            ++compared;
            const ParseOutput out = parse(c.data);
            const std::string actual = testing_support::dump_tree(c.data, out);
            const std::string key = c.file + ":" + std::to_string(c.line);
            const auto known = known_differences().find(key);
            if (known != known_differences().end()) {
                seen_known.insert(key);
                EXPECT_NE(actual, c.document) << key << " is listed as differing (" << known->second
                                              << ") but now matches; drop it from the list";
                continue;
            }
            EXPECT_EQ(actual, c.document) << key << "\n#data\n" << c.data;
        }
    }
    for (const auto& [key, reason] : known_differences())
        EXPECT_TRUE(seen_known.count(key)) << key << " is listed but was not run";
    EXPECT_GT(compared, 0u);
}

}  // namespace
}  // namespace vireolay::html_parser
