// The demonstration run as a user runs it: it must succeed, show the hosted
// session's steps in order with the hover, cursor, focus, layer and frame
// lines, and write its pictures; and the widget it draws has its text
// inside the runs the helper laid out.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "helper/testing/helper_process.h"
#include "tools/demo/widget_page.h"
#include "tools/record_raster/hosted_session.h"
#include "tools/record_raster/png.h"
#include "tools/record_raster/raster.h"
#include "tools/record_raster/real_fonts.h"

namespace {

namespace fs = std::filesystem;
using document::DisplayRecord;
using document::DisplayRecordKind;

TEST(HelperDemo, ShowsTheHostedSessionWithInputAndDrawsIt) {
    const fs::path out = fs::path(testing::TempDir()) / "helper_demo";
    // Clears what an earlier run left, so the pictures read below can only come from this one.
    fs::remove_all(out);
    fs::create_directories(out);
    // Started as from a shell: nothing inherited, no confinement.
    helper::testing::HelperProcess demo(MW_DEMO_PROGRAM, {out.string()}, -1,
                                        helper::testing::HelperConfinement::none());
    auto exit = demo.wait(std::chrono::seconds(120));
    ASSERT_TRUE(exit) << "the demonstration did not end";
    // The demonstration prints its steps on standard output and they are looked for here, so this
    // test counts on the process runner gathering both outputs in this field.
    const std::string& text = exit->error_output;
    EXPECT_EQ(exit->code, 0) << text;

    // Pieces of lines in the order they must appear. They repeat the demonstration's wording, so a
    // text changed there must be changed here.
    const char* steps[] = {
        "client -> helper  hello on a hosting stream (kind 32): stream version 1",
        "helper -> client  hello accepted (kind 64): 1",
        "client -> helper  runtime 1: create (kind 2)",
        "client -> helper  runtime 1: open the hosted widget (kind 33)",
        "open the renderer (control 0xFF 0x01)",
        "a font (request 96) for \"sans-serif\" at 15 px, weight 400; answered (answer 32): font "
        "2, DejaVu Sans Book 15 px",
        "the widget has loaded (kind 84)",
        "frame tick 1 (platform input 1)",
        "layers (message 74): version 1, 1 layer; node ",
        "motion samples over 1.6 s, repeating",
        "frame 1 (message 64): ",
        "the mouse moves over the button (platform input 6, hover)",
        "the cursor at the pointer (message 67): \"pointer\"",
        "as a delta against frame 1 (message 73): ",
        "hover restyle: the button is drawn in #174bb0 now (:hover), #2f6fde before",
        "the main mouse button goes down on the button (platform input 5, pointer down)",
        "the click belongs to mouse press 1 (control 0xFF 0x46)",
        R"("data":"1 vote so far")",
        "the widget counted the click: its paragraph now reads \"1 vote so far\"",
        "the mouse moves into the text field (platform input 6, hover)",
        "the cursor at the pointer (message 67): \"auto\"",
        R"(reports for the client (message 66), 1: "{"type":"field","node":)",
        "focus report: the text field has the focus",
        "client -> helper  runtime 1: close (kind 21)",
        "client -> helper  end of the stream",
        "helper exited with code 0, nothing on standard error",
        "the widget as drawn: ",
        "the dot's pulse at 0, 1/4, 1/2 and 3/4 of its cycle: ",
    };
    size_t at = 0;
    for (const char* step : steps) {
        size_t found = text.find(step, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << step << "\n" << text;
        // The next search starts at this match and not behind it, so several pieces may be found
        // on one line, while one that comes too early still fails.
        at = found;
    }
    // Every frame either way is named with its kind, and every frame of
    // the renderer is summarised.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a line break runs to the end of the text; start then moves past the
        // size and the loop ends.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Drops the carriage return that text output puts before the line break on Windows.
        if (line.ends_with('\r')) line.pop_back();
        // For the client only its runtime lines are held to this, since "end of the stream" is not
        // a frame and has no kind.
        if (line.starts_with("client -> helper  runtime") || line.starts_with("helper -> client")) {
            EXPECT_NE(line.find(" (kind "), std::string::npos)
                << "a frame without its kind's name: " << line;
        }
        // Whole frames (64) and deltas (73) alike must carry the summary, with the same 360 x 248
        // that the picture is checked for below.
        if (line.find("(message 64): ") != std::string::npos ||
            line.find("(message 73): ") != std::string::npos) {
            EXPECT_NE(line.find(" display records, "), std::string::npos) << line;
            EXPECT_NE(line.find(" bytes, 360 x 248 px"), std::string::npos) << line;
        }
        start = end + 1;
    }
    // Decoding the file shows that it is a complete PNG and not merely that it exists.
    auto picture =
        record_raster::decode_png(record_raster::read_whole_file((out / "demo.png").string()));
    ASSERT_TRUE(picture) << picture.error();
    EXPECT_EQ(picture->width, demo::kWidgetWidth);
    EXPECT_EQ(picture->height, 248u);
    auto strip = record_raster::decode_png(
        record_raster::read_whole_file((out / "demo-animation.png").string()));
    ASSERT_TRUE(strip) << strip.error();
    // The strip is four steps of equal width side by side.
    EXPECT_EQ(strip->width % 4, 0u);
}

// The folder matters only when the first picture is written, so the hosted session runs to its end
// first and the code is 1, not the 2 of wrong usage.
TEST(HelperDemo, AnUnwritableFolderIsOneLineAndAFailure) {
    helper::testing::HelperProcess demo(MW_DEMO_PROGRAM, {"/nonexistent/folder"}, -1,
                                        helper::testing::HelperConfinement::none());
    auto exit = demo.wait(std::chrono::seconds(120));
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->code, 1);
    EXPECT_NE(exit->error_output.find("cannot write /nonexistent/folder/demo.png"),
              std::string::npos)
        << exit->error_output;
}

// The demonstration widget's first frame drawn with DejaVu: every pixel
// that its text changes lies inside a run's box as laid out (the pen
// position, the measured advance, the font's ascent and descent, one
// pixel of anti-aliasing around), and every run with a visible letter
// leaves ink in its box.
TEST(HelperDemo, TextPixelsFallInsideTheLaidOutRuns) {
    auto fonts = record_raster::RealFonts::load(record_raster::dejavu_font_files());
    ASSERT_TRUE(fonts) << fonts.error();
    const record_raster::SessionStart start = demo::widget_start(MW_HELPER_PROGRAM, MW_BUNDLES);
    ASSERT_FALSE(start.sandbox_bundle.empty() || start.validator_bundle.empty());
    record_raster::QuietWatch quiet;
    record_raster::HostedSession session(start, **fonts, quiet);
    ASSERT_TRUE(session.open());
    auto frame = session.frame(1);
    ASSERT_TRUE(frame) << frame.error();
    // Drawing needs only the records already held in `frame`, so the helper can go first.
    ASSERT_TRUE(session.close());

    record_raster::RasterOptions o;
    o.width = start.width;
    o.height = start.height;
    o.text = fonts->get();
    // The same options are used for the drawing without text below, so where the two pictures
    // differ, the text made the difference.
    const record_raster::Rgba8Image with = record_raster::rasterize(frame->records, o);
    std::vector<DisplayRecord> without;
    struct Box {
        float x0, y0, x1, y1;
        std::string text;
    };
    std::vector<Box> boxes;
    for (const DisplayRecord& d : frame->records) {
        if (d.kind != DisplayRecordKind::Text) {
            // The other records keep their order, so what is drawn over what stays the same
            // without the text.
            without.push_back(document::clone_records(std::span(&d, 1))[0]);
            continue;
        }
        // value0 is the pen's start and value1 the baseline. A pen at 20, baseline 30, ascent 14,
        // descent 4 and width 50 give a box from 19 to 71 across and from 15 to 35 down.
        const auto [ascent, descent] = (*fonts)->extent(d.font);
        boxes.push_back({d.value0 - 1, d.value1 - ascent - 1,
                         d.value0 + (*fonts)->width(d.font, d.text) + 1, d.value1 + descent + 1,
                         d.text});
    }
    // Without this a frame with no text would pass, as there would be neither stray pixels nor
    // runs to check.
    ASSERT_GE(boxes.size(), 8u)
        << "the heading, the paragraph, the list, the placeholder, the button";
    const record_raster::Rgba8Image plain = record_raster::rasterize(without, o);
    std::vector<size_t> ink(boxes.size(), 0);
    size_t stray = 0;
    for (uint32_t y = 0; y < o.height; ++y) {
        for (uint32_t x = 0; x < o.width; ++x) {
            const size_t i = (size_t(y) * o.width + x) * 4;
            int diff = 0;
            for (int c = 0; c < 3; ++c)
                diff = std::max(diff, std::abs(int(with.pixels[i + c]) - int(plain.pixels[i + c])));
            // The largest difference of the three colour channels counts; one of 8 or less out of
            // 255 is not taken as ink.
            if (diff <= 8) continue;
            bool inside = false;
            for (size_t b = 0; b < boxes.size(); ++b) {
                const Box& box = boxes[b];
                // Pixel x covers x to x + 1 and counts if it overlaps the box at all: for a left
                // edge at 19, pixel 18 is outside and pixel 19 inside.
                if (x + 1 > box.x0 && x < box.x1 && y + 1 > box.y0 && y < box.y1) {
                    inside = true;
                    // The loop goes on, so a pixel where two boxes overlap counts as ink for both.
                    ++ink[b];
                }
            }
            if (!inside) ++stray;
        }
    }
    EXPECT_EQ(stray, 0u) << "text pixels outside every laid-out run";
    for (size_t b = 0; b < boxes.size(); ++b) {
        // Runs of nothing but spaces and no-break spaces have no ink to look for.
        if (boxes[b].text.find_first_not_of(" \u00a0") == std::string::npos) continue;
        // Asks for more than three changed pixels per byte of text: a run of 5 letters needs at
        // least 16, so a run that is drawn empty or almost so fails.
        EXPECT_GT(ink[b], 3 * boxes[b].text.size()) << "no ink for \"" << boxes[b].text << "\"";
    }
}

}  // namespace
