#pragma once

// A document container for layout tests and benchmarks: fonts of fixed
// metrics (each glyph advances 0.5 em; ascent 0.8 em, descent 0.2 em),
// images of given sizes, a settable viewport, clip paths hit by the
// canvas's point-in-path test and no drawing; and the displays that their
// documents need of a user-agent sheet.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "vireolay/cascade/cascade.h"
#include "vireolay/cascade/inline_style.h"
#include "vireolay/computed/computed.h"
#include "vireolay/document/build.h"
#include "vireolay/document/container.h"
#include "vireolay/render_tree/render_tree.h"
#include "widget/canvas/path_geometry.h"

namespace vireolay::testing_support {

// Every creation stage: the HTML parser, the cascade, style computation and
// box layout.
inline void use_every_stage(CreationStages& stages) {
    use_html_parser(stages);
    cascade::use_cascade(stages);
    computed::use_style_computation(stages);
    use_box_layout(stages);
}

// The displays that the tests' documents need of a user-agent sheet.
inline constexpr std::string_view kTestMasterSheet =
    "html, body, div, p, section, ul, ol, main, header, footer, summary, details, nav { display: "
    "block }\n"
    "li { display: list-item }\n"
    "head, style, script, title, template { display: none }\n"
    "table { display: table } tr { display: table-row } td, th { display: table-cell }\n"
    "tbody { display: table-row-group } thead { display: table-header-group }\n"
    "tfoot { display: table-footer-group } caption { display: table-caption }\n"
    "col { display: table-column } colgroup { display: table-column-group }\n";

struct TestContainer {
    float viewport_width = 400;
    float viewport_height = 300;
    std::map<std::string, ImageSize, std::less<>> images;
    std::map<uint64_t, float> fonts;                            // handle → font size
    std::map<uint64_t, std::pair<float, float>> spacing;        // handle → letter, word spacing
    std::map<uint64_t, std::pair<std::string, uint64_t>> runs;  // run → (text, font)
    uint64_t next_run = 1;
    int fonts_created = 0;

    static MediaFeatures media(const void* self) {
        const auto* c = static_cast<const TestContainer*>(self);
        MediaFeatures f;
        f.width = c->viewport_width;
        f.height = c->viewport_height;
        f.device_width = c->viewport_width;
        f.device_height = c->viewport_height;
        return f;
    }
    static ViewportRect viewport(const void* self) {
        const auto* c = static_cast<const TestContainer*>(self);
        return {0, 0, c->viewport_width, c->viewport_height};
    }
    static FontEntry create_font(void* self, const FontDescription& d) {
        auto* c = static_cast<TestContainer*>(self);
        FontEntry entry;
        entry.font = static_cast<uint64_t>(++c->fonts_created);
        entry.has_metrics = true;
        entry.metrics.font_size = d.size;
        entry.metrics.ascent = 0.8f * d.size;
        entry.metrics.descent = 0.2f * d.size;
        entry.metrics.height = d.size;
        entry.metrics.x_height = 0.5f * d.size;
        entry.metrics.ch_width = 0.5f * d.size;
        entry.metrics.sub_shift = d.size / 5;
        entry.metrics.super_shift = d.size / 3;
        c->fonts[entry.font] = d.size;
        return entry;
    }
    static float text_width(const void* self, std::string_view text, uint64_t font) {
        const auto* c = static_cast<const TestContainer*>(self);
        const auto it = c->fonts.find(font);
        if (it == c->fonts.end()) return 0;
        return 0.5f * it->second * static_cast<float>(text.substr(0, text.find('\0')).size());
    }
    static ImageSize image_size(const void* self, std::string_view url, std::string_view) {
        const auto* c = static_cast<const TestContainer*>(self);
        const auto it = c->images.find(url.substr(0, url.find('\0')));
        return it == c->images.end() ? ImageSize{} : it->second;
    }
    static uint64_t create_text_run(void* self, std::string_view text, uint64_t font) {
        auto* c = static_cast<TestContainer*>(self);
        if (!c->fonts.contains(font)) return 0;
        const uint64_t id = c->next_run++;
        c->runs[id] = {std::string(text), font};
        return id;
    }
    // Printable ASCII: every byte is a cluster of 0.5 em.
    static float text_run_width(void* self, uint64_t run) {
        auto* c = static_cast<TestContainer*>(self);
        const auto it = c->runs.find(run);
        if (it == c->runs.end() || it->second.first.empty()) return 0;
        return 0.5f * c->fonts[it->second.second];
    }

    // Every code point is a cluster of 0.5 em.
    static size_t text_run_break(void* self, uint64_t run, size_t start, float room) {
        auto* c = static_cast<TestContainer*>(self);
        const auto it = c->runs.find(run);
        if (it == c->runs.end()) return start;
        const std::string& text = it->second.first;
        const float advance = 0.5f * c->fonts[it->second.second];
        size_t end = start;
        float used = 0;
        while (end < text.size()) {
            size_t next = end + 1;
            while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
                ++next;
            if (used + advance > room + 1e-4f) break;
            used += advance;
            end = next;
        }
        return end;
    }

    // Clip paths are hit as the system's container hits them: by the
    // canvas's point-in-path test under the path's fill rule.
    static bool point_in_path(const void*, const ShapePath& path, float x, float y) {
        return canvas::path_contains_point(path.verbs, path.points, path.fill_rule, x, y);
    }

    static constexpr DocumentContainerOps kOps = [] {
        DocumentContainerOps ops{nullptr, nullptr, nullptr, media, nullptr, nullptr};
        ops.create_font = create_font;
        ops.viewport = viewport;
        ops.text_width = text_width;
        ops.image_size = image_size;
        ops.create_text_run = create_text_run;
        ops.text_run_width = text_run_width;
        ops.text_run_break = text_run_break;
        ops.point_in_path = point_in_path;
        return ops;
    }();
};

// A page laid out against the test container: the name table, the
// container with the given operations, the style cache and the options and
// layout context that point at them. `create` builds a document with every
// creation stage over the test sheet; it is laid out with `context`.
struct TestPage {
    explicit TestPage(std::shared_ptr<StringTable> table = string_id::new_table(),
                      const DocumentContainerOps* ops = &TestContainer::kOps)
        : names(std::move(table)), container{&container_data, ops} {
        options.names = names.get();
        options.container = &container;
        options.style_cache = &cache;
        context.options = &options;
    }
    TestPage(const TestPage&) = delete;
    TestPage& operator=(const TestPage&) = delete;

    Document create(std::string_view html) {
        CreationStages stages;
        use_every_stage(stages);
        return Document::create_from_html(html, kTestMasterSheet, options, stages);
    }

    std::shared_ptr<StringTable> names;
    TestContainer container_data;
    DocumentContainer container;
    cascade::StyleTextCache cache;
    PatchOptions options;
    LayoutContext context;
};

}  // namespace vireolay::testing_support
