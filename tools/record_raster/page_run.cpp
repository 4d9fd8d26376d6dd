/*
 * Runs a page through a hosted session to get its display records, and turns such records into a
 * picture. draw_page stores the font client that served the session beside the records, because
 * picture_of later asks that same client for the faces and images the records refer to by id.
 */
#include "tools/record_raster/page_run.h"

#include <cstdio>

namespace record_raster {

std::string frame_tick(uint64_t frame_id) {
    return frame_tick_message(frame_id, 1);
}

std::expected<std::vector<document::DisplayRecord>, std::string> page_records(const PageRun& run,
                                                                              FontClient& fonts) {
    QuietWatch quiet;
    HostedSession session(run, fonts, quiet);
    if (auto opened = session.open(); !opened) return std::unexpected(opened.error());
    // The session is closed before the result is looked at, so a failed frame closes it too.
    auto frame = session.frame(7);
    (void)session.close();
    if (!frame) return std::unexpected(frame.error());
    return std::move(frame->records);
}

std::expected<PageFrame, std::string> draw_page(const PageRun& run, ImageDecoder decoder) {
    PageFrame out{{}, TestFontClient(std::move(decoder))};
    auto records = page_records(run, out.fonts);
    if (!records) return std::unexpected(records.error());
    out.records = std::move(*records);
    return out;
}

Rgba8Image picture_of(const PageFrame& frame, uint32_t width, uint32_t height) {
    RasterOptions o;
    o.width = width;
    o.height = height;
    o.font_face = [&frame](uint32_t font) { return frame.fonts.face_of(font); };
    o.images = &frame.fonts;
    return rasterize(frame.records, o);
}

void read_page_size(const std::string& html, uint32_t& width, uint32_t& height) {
    const size_t at = html.find("<!-- size ");
    if (at == std::string::npos) return;
    unsigned w = 0, h = 0;
    // Both numbers must be read and lie within 1 to 2000 by 1 to 4000; otherwise the caller's
    // width and height keep the values they came with.
    if (std::sscanf(html.c_str() + at, "<!-- size %ux%u", &w, &h) == 2 && w > 0 && h > 0 &&
        w <= 2000 && h <= 4000) {
        width = w;
        height = h;
    }
}

}  // namespace record_raster
