// Lays out every page of a pages file and compares its boxes with a golden
// file of the same pages, for the page generator (generate.py):
//
//     layout_compare_check PAGES GOLDENS
//
// prints "page NAME N" for each page with N differing boxes, each followed
// by "differs NAME ELEMENT DESCRIPTION" lines; a page without a golden is
// "page NAME -1". The exit status is 0 when both files could be read.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "mw_paths.h"
#include "tools/layout_compare/layout_compare.h"

namespace {

bool read_file(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in.good()) return false;
    std::ostringstream out;
    out << in.rdbuf();
    text = out.str();
    return true;
}

constexpr char kReset[] = MW_SOURCE_DIR "/tools/layout_compare/reset.css";

}  // namespace

int main(int argc, char** argv) {
    using namespace layout_compare;
    if (argc != 3) {
        std::fprintf(stderr, "usage: layout_compare_check PAGES GOLDENS\n");
        return 2;
    }
    std::string reset, pages_text, goldens_text;
    if (!read_file(kReset, reset) || !read_file(argv[1], pages_text) ||
        !read_file(argv[2], goldens_text)) {
        std::fprintf(stderr, "layout_compare_check: cannot read the reset sheet or an input\n");
        return 1;
    }
    const auto pages = parse_pages(pages_text);
    if (!pages) {
        std::fprintf(stderr, "layout_compare_check: %s: %s\n", argv[1], pages.error().c_str());
        return 1;
    }
    const auto goldens = parse_goldens(goldens_text);
    if (!goldens) {
        std::fprintf(stderr, "layout_compare_check: %s: %s\n", argv[2], goldens.error().c_str());
        return 1;
    }
    std::map<std::string, const Golden*> by_name;
    for (const Golden& g : *goldens) by_name[g.name] = &g;
    for (const Page& page : *pages) {
        const auto g = by_name.find(page.name);
        if (g == by_name.end()) {
            std::printf("page %s -1\n", page.name.c_str());
            continue;
        }
        const auto differences =
            compare(*g->second, layout_boxes(page_html(reset, page.body), g->second->viewport_width,
                                             g->second->viewport_height));
        std::printf("page %s %zu\n", page.name.c_str(), differences.size());
        for (const Difference& d : differences) {
            std::printf("differs %s %s %s (%s)\n", page.name.c_str(), d.element.c_str(),
                        describe(d).c_str(), d.theirs.display.c_str());
        }
    }
    return 0;
}
