// widget-picture: draws a widget as the client would show it, with the
// text in a real font (DejaVu through FreeType) and the images decoded,
// and writes the picture as a PNG file.
//
//   widget-picture [--font FILE.ttf] OUT.png               the demonstration widget
//   widget-picture [--font FILE.ttf] --page PAGE.html [OUT.png]
//                                                           a page of HTML and CSS
//
// The built helper serves it on a hosting stream. A page drawn alone is
// written beside the current folder as PAGE.png unless OUT.png is given.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/demo/widget_page.h"
#include "tools/record_raster/page_run.h"
#include "tools/record_raster/png.h"
#include "tools/record_raster/real_fonts.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: widget-picture [--font FILE.ttf] OUT.png\n"
                 "       widget-picture [--font FILE.ttf] --page PAGE.html [OUT.png]\n");
    return 2;
}

int fail(const std::string& why) {
    std::fprintf(stderr, "widget-picture: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string font_file, page_file, out;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--font" && i + 1 < args.size()) {
            font_file = args[++i];
        } else if (args[i] == "--page" && i + 1 < args.size()) {
            page_file = args[++i];
        } else if (!args[i].starts_with("--") && out.empty()) {
            out = args[i];
        } else {
            return usage();
        }
    }
    if (out.empty()) {
        if (page_file.empty()) return usage();
        out = std::filesystem::path(page_file).stem().string() + ".png";
    }
    record_raster::PageRun run = demo::widget_start(MW_HELPER_PROGRAM, MW_BUNDLES);
    if (!page_file.empty()) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(page_file, error))
            return fail("there is no page " + page_file);
        run.sandbox_bundle = record_raster::read_whole_file(MW_PICTURE_BUNDLE);
        run.html = record_raster::read_whole_file(page_file);
        run.width = 320;
        run.height = 240;
        if (run.html.empty()) return fail("the page " + page_file + " is empty or cannot be read");
        record_raster::read_page_size(run.html, run.width, run.height);
    }
    if (run.sandbox_bundle.empty() || run.validator_bundle.empty())
        return fail("the bundles are missing");
    auto fonts = record_raster::RealFonts::load(font_file.empty()
                                                    ? record_raster::dejavu_font_files()
                                                    : record_raster::single_font_file(font_file));
    if (!fonts) return fail(fonts.error());
    auto records = record_raster::page_records(run, **fonts);
    if (!records)
        return fail((page_file.empty() ? "the widget" : page_file) +
                    " was not drawn: " + records.error());
    record_raster::RasterOptions options;
    options.width = run.width;
    options.height = run.height;
    options.text = fonts->get();
    options.images = fonts->get();
    const std::string png = record_raster::encode_png(record_raster::rasterize(*records, options));
    std::ofstream file(out, std::ios::binary);
    file.write(png.data(), std::streamsize(png.size()));
    if (png.empty() || !file) return fail("cannot write " + out);
    std::printf("widget-picture: %u x %u, %zu display records, written to %s\n", run.width,
                run.height, records->size(), out.c_str());
    return 0;
}
