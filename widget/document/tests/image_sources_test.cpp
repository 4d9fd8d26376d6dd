/*
 * Loads image sources through the container's callback table and checks the stored entry, the
 * client's log and the queued diagnostics. Raster data URLs are sent to the client, SVG data gets
 * a fixed size locally, canvas sources are matched against the container's canvas list, and other
 * sources are refused. Entries are keyed by the exact source string. A refused ordinary source
 * keeps an entry, so it is not examined twice, while a refused canvas source leaves none and can
 * be tried again. Source and byte limits apply to everything except canvas sources.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widget/document/drawing_container.h"
#include "widget/document/tests/scripted_client.h"

namespace document {
namespace {

struct ImageFixture : FontsFixture {
    void load(std::string_view source) {
        container->handle().ops->load_image(container->handle().self, source, nullptr, false);
    }
    // Returns null when the source has no entry. The pointer outlives the registry borrow, so read
    // it before another load that might erase the entry.
    const ImageEntry* entry(std::string_view source) {
        auto registry = container->images.borrow();
        auto it = registry->find(source);
        return it == registry->end() ? nullptr : &it->second;
    }
    // Taking the diagnostics also empties the list, so a loop that calls this per case sees just
    // that case's messages.
    std::vector<std::string> diagnostics() { return container->take_image_diagnostics(); }
};

TEST_F(ImageFixture, DataUrlsByMediaType) {
    const struct {
        const char* name;
        std::string source;
        bool sent;
        bool refused;
    } cases[] = {
        {"png in capitals", "data:image/PNG;base64,iVBORw0KGgo=", true, false},
        {"jpeg", "DATA:image/jpeg,xyz", true, false},
        {"jpg", "data:image/jpg;base64,AA", true, false},
        {"webp", "data:image/webp;base64,AA", true, false},
        {"spaces around the type", "data: image/gif ;base64,AA", true, false},
        {"gif after clean-up", " data:image/\ngif;base64,R0lG\r\n", true, false},
        {"no comma", "data:image/png;base64", false, true},
        {"other type", "data:text/plain,hello", false, true},
        {"web address", "https://example.com/a.png", false, true},
        {"bare prefix", "data:", false, true},
    };
    // Doubles as the expected image id: ids start at 1 and go up by one per image sent, so refused
    // sources leave no gap.
    uint32_t sent = 0;
    for (const auto& c : cases) {
        load(c.source);
        const ImageEntry* e = entry(c.source);
        ASSERT_NE(e, nullptr) << c.name;
        if (c.sent) {
            ++sent;
            ASSERT_EQ(client->images.size(), sent) << c.name;
            EXPECT_EQ(client->images.back().first, sent) << c.name;
            // Clean-up applies to reading the media type. The client still receives the source
            // with its original spaces and line breaks.
            EXPECT_EQ(client->images.back().second, c.source) << c.name;  // as announced
            EXPECT_EQ(e->image_id, sent) << c.name;
            EXPECT_EQ(e->width, 20.0f) << c.name;
            EXPECT_EQ(e->height, 10.0f) << c.name;
        } else {
            EXPECT_EQ(e->image_id, 0u) << c.name;
            EXPECT_EQ(e->width, 0.0f) << c.name;
        }
        const std::vector<std::string> texts = diagnostics();
        EXPECT_EQ(texts, c.refused ? std::vector<std::string>{refusal_text(c.source)}
                                   : std::vector<std::string>{})
            << c.name;
    }
    EXPECT_EQ(client->images.size(), sent);
    // Refused sources count towards the limit as well, so the total is the number of cases and not
    // the number sent.
    EXPECT_EQ(container->image_counts.borrow()->sources, std::size(cases));
}

TEST_F(ImageFixture, SourcesAreExaminedOnce) {
    load("https://example.com/a.png");
    load("https://example.com/a.png");
    EXPECT_EQ(diagnostics().size(), 1u);
    load("data:image/png,AA");
    load("data:image/png,AA");
    EXPECT_EQ(client->images.size(), 1u);
    // A repeated load finds the existing entry and is not counted again, whether the source was
    // refused or sent.
    EXPECT_EQ(container->image_counts.borrow()->sources, 2u);
}

TEST_F(ImageFixture, SvgGetsThePlaceholderSizeWithoutARequest) {
    load("data:image/svg+xml;utf8,<svg/>");
    const ImageEntry* e = entry("data:image/svg+xml;utf8,<svg/>");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->svg, 1);
    EXPECT_EQ(e->width, 48.0f);
    EXPECT_EQ(e->height, 48.0f);
    EXPECT_TRUE(client->images.empty());
    // The size query answers from the stored entry, so layout has a size without the client being
    // involved.
    EXPECT_EQ(container->image_size("data:image/svg+xml;utf8,<svg/>").width, 48.0f);
}

TEST_F(ImageFixture, UndecodedAndUnsentImagesHaveNoId) {
    client->decodes = false;
    client->image_width = 5;
    load("data:image/png,bad");
    // The image was sent, but an answer that reports no decoding leaves the id at 0.
    EXPECT_EQ(entry("data:image/png,bad")->image_id, 0u);
    EXPECT_EQ(entry("data:image/png,bad")->width, 5.0f);  // the answer's size all the same

    // Past the channel's image cap nothing is sent; the bytes still count.
    client->decodes = true;
    // The payload alone fills the cap, so the 22 bytes of prefix put the source over it.
    const std::string big =
        "data:image/png;base64," + std::string(remote::RemoteCaps{}.max_image_bytes, 'A');
    load(big);
    const ImageEntry* e = entry(big);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->image_id, 0u);
    EXPECT_EQ(e->width, 0.0f);
    EXPECT_EQ(client->images.size(), 1u);
    // 18 is the length of "data:image/png,bad". The total counts source strings as written, not
    // decoded image data, and includes a source that was never sent.
    EXPECT_EQ(container->image_counts.borrow()->bytes, 18 + big.size());
    EXPECT_TRUE(diagnostics().empty());
}

TEST_F(ImageFixture, RefusalsQuoteAtMostEightyBytes) {
    const std::string source = "https://" + std::string(192, 'x');
    load(source);
    EXPECT_EQ(diagnostics(), (std::vector<std::string>{"image refused: " + source.substr(0, 80)}));
    EXPECT_EQ(refusal_text("ab"), "image refused: ab");
}

TEST_F(ImageFixture, CountedLimitsDropLaterSourcesAndReportOnce) {
    // Numbering makes each source distinct, and SVG keeps the client out of it. Reaching the limit
    // exactly is allowed; the next source is the first to be dropped.
    for (uint32_t i = 0; i < kMaxImageSources; ++i) load("data:image/svg+xml," + std::to_string(i));
    // Read before the extra loads: the message must show this same total, as dropped sources add
    // no bytes.
    const uint32_t bytes = container->image_counts.borrow()->bytes;
    EXPECT_TRUE(diagnostics().empty());
    load("data:image/svg+xml,next");
    load("data:image/svg+xml,after");
    EXPECT_EQ(entry("data:image/svg+xml,next"), nullptr);
    EXPECT_EQ(diagnostics(), (std::vector<std::string>{"image limit: 4096 sources, " +
                                                       std::to_string(bytes) + " bytes"}));
    // Canvas sources are not counted.
    *container->canvas_list.borrow_mut() = {{7, 300, 150}};
    load("mw-canvas:7/300x150");
    EXPECT_NE(entry("mw-canvas:7/300x150"), nullptr);
}

TEST_F(ImageFixture, ByteTotalIsALimitToo) {
    // Each source is half the limit plus a prefix, so the first fits and the two together do not.
    const std::string half(kMaxImageSourceBytes / 2, 'a');
    load("data:image/svg+xml," + half);
    load("data:image/svg+xml,b" + half);  // would pass the total
    EXPECT_EQ(container->image_counts.borrow()->sources, 1u);
    const std::vector<std::string> texts = diagnostics();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].starts_with("image limit: 1 sources, ")) << texts[0];
}

TEST_F(ImageFixture, CanvasSourcesNameACurrentCanvas) {
    *container->canvas_list.borrow_mut() = {{7, 300, 150}, {9, 10, 10}};
    using namespace std::string_literals;
    // The s suffix keeps the embedded nulls. Reading stops at a null: after 10x10 the numbers are
    // complete, but after "300x" the height is still empty, so that source is refused. That
    // literal is split because "\0150" would be read as the octal escape \015 followed by "0".
    const struct {
        std::string source;
        bool accepted;
    } cases[] = {
        {"mw-canvas:7/300x150", true},
        {"mw-canvas: +9/ 10x 10", true},
        {"mw-canvas:9/10x10\0/ignored"s, true},
        {"mw-canvas:7/300x151", false},
        {"mw-canvas:8/300x150", false},
        {"mw-canvas:7/300", false},
        {"mw-canvas:7/", false},
        {"mw-canvas:/300x150", false},
        {"mw-canvas:7/300x", false},
        {"mw-canvas:7-300x150", false},
        {"mw-canvas:7/300x\0"
         "150"s,
         false},
        {"mw-canvas:", false},
    };
    for (const auto& c : cases) {
        load(c.source);
        const ImageEntry* e = entry(c.source);
        const std::vector<std::string> texts = diagnostics();
        if (c.accepted) {
            ASSERT_NE(e, nullptr) << c.source;
            EXPECT_NE(e->canvas_id, 0u) << c.source;
            EXPECT_TRUE(texts.empty()) << c.source;
        } else {
            // No entry is stored for a refused canvas source, unlike a refused ordinary one.
            EXPECT_EQ(e, nullptr) << c.source;
            EXPECT_EQ(texts, (std::vector<std::string>{refusal_text(c.source)})) << c.source;
        }
    }
    const ImageEntry* e = entry("mw-canvas:7/300x150");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->canvas_id, 7u);
    EXPECT_EQ(e->width, 300.0f);
    EXPECT_EQ(e->height, 150.0f);
    EXPECT_EQ(e->image_id, 0u);
    // Accepted canvas sources use up neither the source count nor a client request.
    EXPECT_EQ(container->image_counts.borrow()->sources, 0u);
    EXPECT_TRUE(client->images.empty());

    // The scheme is case-sensitive: in capitals it is an ordinary source,
    // refused and kept.
    load("MW-CANVAS:7/300x150");
    ASSERT_NE(entry("MW-CANVAS:7/300x150"), nullptr);
    EXPECT_EQ(entry("MW-CANVAS:7/300x150")->canvas_id, 0u);
    EXPECT_EQ(diagnostics().size(), 1u);

    // A refused canvas source is examined again once its canvas exists.
    container->canvas_list.borrow_mut()->push_back({7, 300, 151});
    load("mw-canvas:7/300x151");
    // The earlier refusal of this same string left no entry behind, so this load compares it with
    // the canvas list afresh.
    EXPECT_NE(entry("mw-canvas:7/300x151"), nullptr);
}

TEST_F(ImageFixture, ResizedCanvasDropsItsStaleEntry) {
    *container->canvas_list.borrow_mut() = {{7, 300, 150}, {8, 5, 5}};
    load("mw-canvas:7/300x150");
    load("mw-canvas:8/5x5");
    *container->canvas_list.borrow_mut() = {{7, 400, 150}, {8, 5, 5}};
    EXPECT_NE(entry("mw-canvas:7/300x150"), nullptr);  // until a canvas source is accepted
    // Accepting a canvas source sweeps out canvas entries that no longer match the list. 7/300x150
    // goes because canvas 7 is now 400 wide, while 8/5x5 still matches and stays.
    load("mw-canvas:7/400x150");
    EXPECT_EQ(entry("mw-canvas:7/300x150"), nullptr);
    EXPECT_NE(entry("mw-canvas:7/400x150"), nullptr);
    EXPECT_NE(entry("mw-canvas:8/5x5"), nullptr);
}

}  // namespace
}  // namespace document
