#pragma once
// One page drawn as a hosted widget: a hosted session (hosted_session.h)
// that opens the page, answers the renderer's requests through the given
// font client, asks for one frame and keeps its display records.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "tools/record_raster/font_client.h"
#include "tools/record_raster/hosted_session.h"
#include "tools/record_raster/png.h"
#include "tools/record_raster/raster.h"
#include "widget/document/display_list.h"

namespace record_raster {

using PageRun = SessionStart;

// The picture stage's measure: a pixel differs when a channel is off by
// more than the tolerance (outside the edge band of differing_share), and
// a page agrees when at most the bound's share of its pixels differ.
inline constexpr uint8_t kPictureTolerance = 24;
inline constexpr double kPictureBound = 0.005;

// The first frame's display records.
std::expected<std::vector<document::DisplayRecord>, std::string> page_records(const PageRun& run,
                                                                              FontClient& fonts);

// The page drawn with the fixed-metric test font, its images read by the
// decoder (none: 20 × 10 without pixels).
struct PageFrame {
    std::vector<document::DisplayRecord> records;
    TestFontClient fonts;
};

std::expected<PageFrame, std::string> draw_page(const PageRun& run, ImageDecoder decoder = {});

// Platform input kind 1: a frame tick that runs the frame and asks for its
// content.
std::string frame_tick(uint64_t frame_id);

// The frame as a picture of the run's size, text in the test font's boxes,
// images as decoded (else the flat colour).
Rgba8Image picture_of(const PageFrame& frame, uint32_t width, uint32_t height);

// A page file's size line, "<!-- size 320x200 -->", when it has one.
void read_page_size(const std::string& html, uint32_t& width, uint32_t& height);

}  // namespace record_raster
