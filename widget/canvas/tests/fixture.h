#pragma once
// A canvas of a small widget for the command tests: the other canvases'
// pixels and path coordinates as plain numbers, image sources and fonts
// from tables, and command lists written as JSON text.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <string_view>

#include "sandbox/json/json.h"
#include "widget/canvas/commands.h"

namespace canvas::testing {

struct Fixture {
    int64_t others_pixels = 0;
    uint32_t others_coords = 0;
    std::map<int64_t, ImageSourceInfo> images;
    std::map<std::string, FontInfo, std::less<>> fonts = {{"10px sans-serif", {3, {8, 2, 7, 3}}}};
    float width_per_byte = 10;  // the text width service: 10 per byte
    std::vector<std::string> fonts_asked;
    // The run's cancel flag, set by the font service when `cancel_at_font`
    // says so (as a close may come while the run waits for the client).
    std::atomic<bool> cancelled{false};
    bool cancel_at_font = false;

    CanvasState state = new_canvas(7, 100, 100, {});
    DrawRecords out;

    CanvasContext context() {
        CanvasContext c;
        c.self = this;
        c.pixels_left = [](void* s, uint32_t) {
            return kPixelBudget - static_cast<Fixture*>(s)->others_pixels;
        };
        c.other_path_coords = [](void* s, uint32_t) {
            return static_cast<Fixture*>(s)->others_coords;
        };
        c.image_source = [](void* s, int64_t id) {
            const auto& images = static_cast<Fixture*>(s)->images;
            const auto it = images.find(id);
            return it == images.end() ? ImageSourceInfo{} : it->second;
        };
        c.font = [](void* s, std::string_view text) {
            auto* f = static_cast<Fixture*>(s);
            f->fonts_asked.emplace_back(text);
            if (f->cancel_at_font) f->cancelled = true;
            const auto it = f->fonts.find(text);
            return it == f->fonts.end() ? FontInfo{} : it->second;
        };
        c.text_width = [](void* s, uint32_t, std::string_view text) {
            return static_cast<float>(text.size()) * static_cast<Fixture*>(s)->width_per_byte;
        };
        c.cancelled = &cancelled;
        return c;
    }

    // Runs the list given as JSON text; the records of this run only.
    DrawRecords& run(std::string_view json_text) {
        std::optional<json::JsonValue> list = json::parse(json_text);
        EXPECT_TRUE(list.has_value()) << json_text;
        out.clear();
        if (list) execute(state, context(), *list, out);
        return out;
    }
};

}  // namespace canvas::testing
