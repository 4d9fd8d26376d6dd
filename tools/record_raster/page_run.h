#pragma once
// One page drawn as a hosted widget is: the built helper program is started
// as the desktop client starts it, says hello on a hosting stream, opens
// the page with the given sandbox and validator bundles, answers the
// renderer's font, width, image and pixel requests as the fixed-metric test
// font does, asks for a frame and decodes its display records.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "tools/record_raster/font_client.h"
#include "tools/record_raster/raster.h"
#include "widget/document/display_list.h"

namespace record_raster {

struct PageRun {
    std::string helper_program;
    std::string sandbox_bundle;
    std::string validator_bundle;
    std::string html;
    uint32_t width = 320;
    uint32_t height = 240;
};

struct PageFrame {
    std::vector<document::DisplayRecord> records;
    TestFontClient fonts;
};

std::expected<PageFrame, std::string> draw_page(const PageRun& run);

// The renderer's Open control: 0xFF 0x01 and the device pixel ratio.
std::string open_control(double ratio);
// Platform input kind 1: a frame tick that runs the frame and asks for its
// content.
std::string frame_tick(uint64_t frame_id);

// The frame as a picture of the run's size.
Rgba8Image picture_of(const PageFrame& frame, uint32_t width, uint32_t height);

// A page file's size line, "<!-- size 320x200 -->", when it has one.
void read_page_size(const std::string& html, uint32_t& width, uint32_t& height);

}  // namespace record_raster
