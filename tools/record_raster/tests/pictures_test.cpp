// The picture stage: every page of tools/record_raster/pages/ is drawn by
// the built helper as a hosted widget, rasterized and compared with the
// reference browser's screenshot of the same page in goldens/ (made by
// regenerate.py). A page agrees when at most 0.5% of its pixels differ by
// more than the colour tolerance outside the one-pixel band along edges;
// known.txt lists the pages that do not, each with its reason, and a listed
// page that agrees fails too, so that the list stays true. The pictures
// are written to <build>/pictures/ for a look.
#include "mw_paths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tools/record_raster/page_run.h"

namespace record_raster {
namespace {

namespace fs = std::filesystem;

const fs::path kHere = fs::path(MW_SOURCE_DIR) / "tools/record_raster";
constexpr uint8_t kTolerance = 24;
constexpr double kMaxShare = 0.005;

std::string pictures_read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "name: reason" lines; blank lines and lines from '#' left out.
std::map<std::string, std::string> known_differences() {
    std::map<std::string, std::string> out;
    std::ifstream in(kHere / "known.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        out[line.substr(0, colon)] = line.substr(colon + 1);
    }
    return out;
}

TEST(RecordPictures, TheFontClientAnswersAsTheTestFontMeasures) {
    TestFontClient client;
    std::string font{char(96), char(1), char(1)};
    auto put = [](std::string& b, uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(char(v >> (8 * i)));
    };
    put(font, 4);
    font += "Test";
    put(font, std::bit_cast<uint32_t>(20.0f));
    put(font, 400);
    font.push_back(0);
    auto answer = client.answer(font);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->size(), 40u);
    const uint32_t id = uint8_t((*answer)[2]) | uint32_t(uint8_t((*answer)[3])) << 8;
    EXPECT_EQ(client.size_of(id), 20.0f);
    std::string width{char(97), char(1)};
    put(width, id);
    put(width, 5);
    width += "ab\xc3\xa9 ";  // four code points
    auto w = client.answer(width);
    ASSERT_TRUE(w);
    float value = 0;
    std::memcpy(&value, w->data() + 2, 4);
    EXPECT_EQ(value, 40.0f);
    // A joiner and a direction mark have no advance.
    std::string joined{char(97), char(1)};
    put(joined, id);
    put(joined, 8);
    joined +=
        "a\xe2\x80\x8d"
        "b\xe2\x80\x8e";
    w = client.answer(joined);
    ASSERT_TRUE(w);
    std::memcpy(&value, w->data() + 2, 4);
    EXPECT_EQ(value, 20.0f);
    EXPECT_FALSE(client.answer(std::string{char(97), char(1), char(0)})) << "a cut request";
}

TEST(RecordPictures, PagesAgreeWithTheReferenceBrowser) {
    const std::string sandbox = pictures_read_file(MW_PICTURE_BUNDLE);
    const std::string validator = pictures_read_file(fs::path(MW_BUNDLES) / "validator-bundle.js");
    ASSERT_FALSE(sandbox.empty() || validator.empty()) << "the bundles are missing";
    const auto known = known_differences();
    std::vector<fs::path> pages;
    for (const auto& e : fs::directory_iterator(kHere / "pages")) {
        if (e.path().extension() == ".html") pages.push_back(e.path());
    }
    std::sort(pages.begin(), pages.end());
    ASSERT_FALSE(pages.empty());
    fs::create_directories(MW_PICTURES_OUT);
    size_t agreeing = 0;
    for (const fs::path& page : pages) {
        const std::string name = page.stem().string();
        PageRun run;
        run.helper_program = MW_HELPER_PROGRAM;
        run.sandbox_bundle = sandbox;
        run.validator_bundle = validator;
        run.html = pictures_read_file(page);
        read_page_size(run.html, run.width, run.height);
        auto frame = draw_page(run);
        if (!frame) {
            ADD_FAILURE() << name << ": " << frame.error();
            continue;
        }
        const Rgba8Image picture = picture_of(*frame, run.width, run.height);
        const std::string png = encode_png(picture);
        std::ofstream(fs::path(MW_PICTURES_OUT) / (name + ".png"), std::ios::binary)
            .write(png.data(), std::streamsize(png.size()));
        const std::string golden_file = pictures_read_file(kHere / "goldens" / (name + ".png"));
        if (golden_file.empty()) {
            ADD_FAILURE() << name << ": no golden (run tools/record_raster/regenerate.py)";
            continue;
        }
        auto golden = decode_png(golden_file);
        if (!golden) {
            ADD_FAILURE() << name << ": the golden does not read: " << golden.error();
            continue;
        }
        const double share = differing_share(picture, *golden, kTolerance);
        const bool listed = known.contains(name);
        std::printf("%-24s %6.2f%% of pixels differ%s\n", name.c_str(), share * 100,
                    listed ? " (known)" : "");
        if (share <= kMaxShare) {
            ++agreeing;
            EXPECT_FALSE(listed) << name << " agrees now; take it out of known.txt";
        } else {
            EXPECT_TRUE(listed) << name << ": " << share * 100 << "% of pixels differ; see "
                                << MW_PICTURES_OUT << "/" << name << ".png";
        }
    }
    std::printf("%zu of %zu pages agree\n", agreeing, pages.size());
}

}  // namespace
}  // namespace record_raster
