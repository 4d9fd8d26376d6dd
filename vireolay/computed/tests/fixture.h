/*
 * Tests derive from StyleTest, adjust options or served if they need to, and then call create,
 * which runs the parser, the cascade and the style computation as stages over that shared state.
 * The container's callbacks receive served as their self pointer, so a test can read back from the
 * fixture what a document asked for while it was built.
 */
#pragma once

// Documents built from HTML with the cascade and the style computation,
// with a container that serves linked sheets from a table.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "vireolay/cascade/cascade.h"
#include "vireolay/cascade/inline_style.h"
#include "vireolay/computed/computed.h"
#include "vireolay/document/build.h"
#include "vireolay/document/tests/by_id.h"

namespace vireolay::testing_support {

class StyleTest : public DocumentTest {
  protected:
    StyleTest() {
        options.names = names.get();
        options.container = &container;
        options.style_cache = &cache;
    }

    Document create(std::string_view html, std::string_view master = "") {
        CreationStages stages;
        use_html_parser(stages);
        cascade::use_cascade(stages);
        computed::use_style_computation(stages);
        return Document::create_from_html(html, master, options, stages);
    }

    // The result refers to the element's record inside d, so d must outlive it.
    static const ElementStyle& style(const Document& d, std::string_view id) {
        return d.at(by_id(d, id)).style;
    }

    // Ignores its argument, so a container whose self pointer is null can use it too.
    static MediaFeatures viewport(const void*) {
        MediaFeatures f;
        f.width = 400;
        f.height = 300;
        f.device_width = 400;
        f.device_height = 300;
        return f;
    }

    struct Served {
        std::map<std::string, std::string, std::less<>> sheets;
        std::vector<uint32_t> links;  // elements told to the container
        int fonts_created = 0;
    };
    // An unknown url gives empty text and leaves base_url as it was.
    static std::string import_css(void* self, std::string_view url, std::string& base_url) {
        const auto& sheets = static_cast<Served*>(self)->sheets;
        const auto it = sheets.find(url);
        if (it == sheets.end()) return {};
        base_url = "https://example.test/";
        return it->second;
    }
    static void link(void* self, uint32_t element) {
        static_cast<Served*>(self)->links.push_back(element);
    }
    static FontEntry create_font(void* self, const FontDescription& d) {
        auto& served = *static_cast<Served*>(self);
        FontEntry entry;
        // The count is raised before it becomes the handle, so fonts are 1, 2, 3 and zero stays
        // free to mean no font.
        entry.font = static_cast<uint64_t>(++served.fonts_created);
        entry.has_metrics = true;
        entry.metrics.font_size = d.size;
        return entry;
    }
    static constexpr DocumentContainerOps kOps = [] {
        DocumentContainerOps ops{nullptr, nullptr, nullptr, viewport, nullptr, nullptr};
        ops.import_css = import_css;
        ops.link = link;
        ops.create_font = create_font;
        return ops;
    }();

    // Documents made by create intern into this table, so an id that a test interns here matches
    // the keys of their declarations.
    std::shared_ptr<StringTable> names = string_id::new_table();
    Served served;
    DocumentContainer container{&served, &kOps};
    cascade::StyleTextCache cache;
    PatchOptions options;
};

inline WebColor rgb(uint8_t r, uint8_t g, uint8_t b) {
    return WebColor{0, r, g, b, 255};
}

}  // namespace vireolay::testing_support
