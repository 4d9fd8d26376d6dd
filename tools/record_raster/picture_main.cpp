// widget-picture: draws a widget as the client would show it and writes the
// picture as a PNG file.
//
//   widget-picture OUT.png               the demonstration widget
//   widget-picture --page FILE OUT.png   a page of plain HTML and CSS
//
// The built helper serves it on a hosting stream; fonts are the
// fixed-metric test font's.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/demo/widget_page.h"
#include "tools/record_raster/page_run.h"

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int usage() {
    std::fprintf(stderr, "usage: widget-picture [--page FILE] OUT.png\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string page_file, out;
    if (argc == 2) {
        out = argv[1];
    } else if (argc == 4 && std::string(argv[1]) == "--page") {
        page_file = argv[2];
        out = argv[3];
    } else {
        return usage();
    }
    record_raster::PageRun run;
    run.helper_program = MW_HELPER_PROGRAM;
    run.validator_bundle = read_file(MW_BUNDLES "/validator-bundle.js");
    if (page_file.empty()) {
        run.sandbox_bundle = read_file(MW_BUNDLES "/sandbox-bundle.js");
        run.html = demo::kWidgetPage;
        run.height = 80;
    } else {
        run.sandbox_bundle = read_file(MW_PICTURE_BUNDLE);
        run.html = read_file(page_file);
        if (run.html.empty()) {
            std::fprintf(stderr, "widget-picture: cannot read %s\n", page_file.c_str());
            return 1;
        }
        record_raster::read_page_size(run.html, run.width, run.height);
    }
    if (run.sandbox_bundle.empty() || run.validator_bundle.empty()) {
        std::fprintf(stderr, "widget-picture: the bundles are missing\n");
        return 1;
    }
    auto frame = record_raster::draw_page(run);
    if (!frame) {
        std::fprintf(stderr, "widget-picture: %s\n", frame.error().c_str());
        return 1;
    }
    const std::string png = record_raster::encode_png(record_raster::picture_of(*frame, run.width, run.height));
    std::ofstream file(out, std::ios::binary);
    file.write(png.data(), std::streamsize(png.size()));
    if (!file) {
        std::fprintf(stderr, "widget-picture: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("widget-picture: %u x %u, %zu display records, written to %s\n", run.width, run.height,
                frame->records.size(), out.c_str());
    return 0;
}
