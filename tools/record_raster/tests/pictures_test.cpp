// The picture stage: every page of tools/record_raster/pages/ is drawn by
// the built helper as a hosted widget, rasterized and compared with the
// reference browser's screenshot of the same page in goldens/ (made by
// regenerate.py), text as the test font's boxes and images decoded from
// their data URLs. A page agrees when at most 0.5% of its pixels differ by
// more than the colour tolerance outside the one-pixel band along edges;
// known.txt lists the pages that do not, each with its reason, and a listed
// page that agrees fails too, so that the list stays true. The pictures
// are written to <build>/pictures/ for a look.
#include "mw_paths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tools/record_raster/images.h"
#include "tools/record_raster/page_run.h"

namespace record_raster {
namespace {

namespace fs = std::filesystem;

const fs::path kHere = fs::path(MW_SOURCE_DIR) / "tools/record_raster";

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
    EXPECT_EQ(client.face_of(id).size, 20.0f);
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

// Request 98 for an image source, answered: decoded flag and size.
struct ImageAnswer {
    bool decoded = false;
    float width = 0, height = 0;
};

ImageAnswer ask_image(TestFontClient& client, uint32_t id, std::string_view source) {
    std::string request{char(98), char(1)};
    for (uint32_t v : {id, uint32_t(source.size())})
        for (int i = 0; i < 4; ++i) request.push_back(char(v >> (8 * i)));
    request += source;
    const auto answer = client.answer(request);
    if (!answer || answer->size() != 11) return {};
    ImageAnswer out{(*answer)[2] != 0};
    std::memcpy(&out.width, answer->data() + 3, 4);
    std::memcpy(&out.height, answer->data() + 7, 4);
    return out;
}

TEST(RecordPictures, TheFontClientKeepsTheImagesItsDecoderReads) {
    Rgba8Image small{3, 2, std::vector<uint8_t>(3 * 2 * 4, 0)};
    small.pixels[0] = 200;  // the first pixel's red
    std::string url = "data:image/png,";
    for (unsigned char c : encode_png(small)) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        url += hex;
    }
    struct Case {
        const char* what;
        bool with_decoder;
        std::string source;
        ImageAnswer want;
        bool pixels;
    };
    const Case cases[] = {
        {"no decoder: the stand-in size", false, url, {true, 20, 10}, false},
        {"a PNG data URL", true, url, {true, 3, 2}, true},
        {"a file that is not an image", true, "data:image/png,not%20a%20png", {}, false},
        {"not a data URL", true, "file:///tmp/a.png", {}, false},
    };
    for (const Case& c : cases) {
        TestFontClient client(c.with_decoder ? ImageDecoder(decode_data_url) : ImageDecoder());
        const ImageAnswer got = ask_image(client, 5, c.source);
        EXPECT_EQ(got.decoded, c.want.decoded) << c.what;
        EXPECT_EQ(got.width, c.want.width) << c.what;
        EXPECT_EQ(got.height, c.want.height) << c.what;
        const Rgba8Image* kept = client.image(5);
        ASSERT_EQ(kept != nullptr, c.pixels) << c.what;
        if (kept) {
            EXPECT_EQ(kept->pixels, small.pixels) << c.what;
        }
        EXPECT_EQ(client.image(6), nullptr) << c.what << ": an id never asked for";
    }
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
        auto frame = draw_page(run, decode_data_url);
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
        const double share = differing_share(picture, *golden, kPictureTolerance);
        const bool listed = known.contains(name);
        std::printf("%-24s %6.2f%% of pixels differ%s\n", name.c_str(), share * 100,
                    listed ? " (known)" : "");
        if (share <= kPictureBound) {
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
