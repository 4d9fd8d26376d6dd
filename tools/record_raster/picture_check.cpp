// picture-check: draws pages as the picture stage does (the built helper on
// a hosting stream, the test font, images decoded from their data URLs)
// and compares each with a screenshot, for generate.py.
//
//   picture-check [--tolerance N] [--side] [--window-height] [--helper PROGRAM] DIR
//
// Every DIR/NAME.html that has a DIR/NAME.golden.png is drawn; the picture
// goes to DIR/NAME.ours.png (with --side also DIR/NAME.side.png: the
// screenshot, ours and the differing pixels in red, side by side) and one
// line per page to the standard output (--helper: the helper program to
// serve the pages, else the one of the build tree this program was built
// in, wherever it is copied to, so a copy draws with that tree's current
// helper; --window-height:
// the widget's height limit raised to the page's height, as tall as the
// browser's window, where a widget keeps a lower one of its own):
//
//   page NAME SHARE        the share of differing pixels, 0 to 1
//   page NAME -1 WHY       the page was not drawn or the screenshot not read
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/record_raster/images.h"
#include "tools/record_raster/page_run.h"

namespace {

namespace fs = std::filesystem;
using record_raster::Rgba8Image;

int usage() {
    std::fprintf(
        stderr,
        "usage: picture-check [--tolerance N] [--side] [--window-height] [--helper PROGRAM] "
        "DIR\n");
    return 2;
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// The screenshot, ours and the differing pixels, in a row.
Rgba8Image side_by_side(const Rgba8Image& golden, const Rgba8Image& ours, uint8_t tolerance) {
    const uint32_t w = std::max(golden.width, ours.width), h = std::max(golden.height, ours.height);
    Rgba8Image out{w * 3, h, std::vector<uint8_t>(size_t(w) * 3 * h * 4, 255)};
    auto put = [&](const Rgba8Image& from, uint32_t at) {
        for (uint32_t y = 0; y < from.height; ++y)
            std::copy_n(&from.pixels[size_t(y) * from.width * 4], size_t(from.width) * 4,
                        &out.pixels[(size_t(y) * out.width + at) * 4]);
    };
    put(golden, 0);
    put(ours, w);
    // Red where a channel is off by more than the tolerance, the edge band
    // not forgiven; elsewhere the screenshot, faded.
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &out.pixels[(size_t(y) * out.width + 2 * w + x) * 4];
            const bool inside =
                x < golden.width && y < golden.height && x < ours.width && y < ours.height;
            bool differs = !inside;
            if (inside) {
                const uint8_t* a = &golden.pixels[(size_t(y) * golden.width + x) * 4];
                const uint8_t* b = &ours.pixels[(size_t(y) * ours.width + x) * 4];
                for (int k = 0; k < 3; ++k) differs = differs || std::abs(a[k] - b[k]) > tolerance;
                for (int k = 0; k < 3; ++k) p[k] = uint8_t(160 + a[k] / 3);
            }
            if (differs) {
                p[0] = 230;
                p[1] = 0;
                p[2] = 0;
            }
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    unsigned tolerance = record_raster::kPictureTolerance;
    bool side = false, window_height = false;
    std::string dir, helper = MW_HELPER_PROGRAM;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--tolerance" && i + 1 < args.size()) {
            tolerance = unsigned(std::atoi(args[++i].c_str()));
            if (tolerance > 255) return usage();
        } else if (args[i] == "--helper" && i + 1 < args.size()) {
            helper = args[++i];
        } else if (args[i] == "--side") {
            side = true;
        } else if (args[i] == "--window-height") {
            window_height = true;
        } else if (!args[i].starts_with("--") && dir.empty()) {
            dir = args[i];
        } else {
            return usage();
        }
    }
    if (dir.empty()) return usage();
    const std::string sandbox = record_raster::read_whole_file(MW_PICTURE_BUNDLE);
    const std::string validator =
        record_raster::read_whole_file((fs::path(MW_BUNDLES) / "validator-bundle.js").string());
    if (sandbox.empty() || validator.empty()) {
        std::fprintf(stderr, "picture-check: the bundles are missing\n");
        return 1;
    }
    std::vector<fs::path> pages;
    std::error_code error;
    for (const auto& e : fs::directory_iterator(dir, error)) {
        if (e.path().extension() == ".html") pages.push_back(e.path());
    }
    if (error) {
        std::fprintf(stderr, "picture-check: cannot read %s: %s\n", dir.c_str(),
                     error.message().c_str());
        return 1;
    }
    std::sort(pages.begin(), pages.end());
    for (const fs::path& page : pages) {
        const std::string name = page.stem().string();
        const fs::path base = page.parent_path() / name;
        const std::string golden_file =
            record_raster::read_whole_file(base.string() + ".golden.png");
        if (golden_file.empty()) continue;
        auto golden = record_raster::decode_png(golden_file);
        if (!golden) {
            std::printf("page %s -1 the screenshot does not read: %s\n", name.c_str(),
                        golden.error().c_str());
            continue;
        }
        record_raster::PageRun run;
        run.helper_program = helper;
        run.sandbox_bundle = sandbox;
        run.validator_bundle = validator;
        run.html = record_raster::read_whole_file(page.string());
        record_raster::read_page_size(run.html, run.width, run.height);
        if (window_height) run.max_height = run.height;
        auto frame = record_raster::draw_page(run, record_raster::decode_data_url);
        if (!frame) {
            std::printf("page %s -1 not drawn: %s\n", name.c_str(), frame.error().c_str());
            continue;
        }
        const Rgba8Image ours = record_raster::picture_of(*frame, run.width, run.height);
        write_file(base.string() + ".ours.png", record_raster::encode_png(ours));
        if (side)
            write_file(base.string() + ".side.png",
                       record_raster::encode_png(side_by_side(*golden, ours, uint8_t(tolerance))));
        std::printf("page %s %.6f\n", name.c_str(),
                    record_raster::differing_share(ours, *golden, uint8_t(tolerance)));
        std::fflush(stdout);
    }
    return 0;
}
