/*
 * Creates, shares and releases fonts through a drawing container whose remote side is a scripted
 * client that logs what it is asked. A successful create returns its own handle, while creates
 * with equal font keys share one record holding the client's font id and a count of live handles.
 * Releasing handles lowers that count but keeps the record cached. The client is told of a release
 * when a miss meets a full cache, or when the container is destroyed. The tests compare the
 * client's logs with the container's own tables.
 */
#include "widget/document/fonts.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "vireolay/document/document.h"
#include "widget/document/drawing_container.h"
#include "widget/document/tests/scripted_client.h"

namespace document {
namespace {

TEST_F(FontsFixture, MetricsFollowTheClientAnswer) {
    vireolay::FontDescription d = described("Inter", 15);
    d.weight = 700;
    d.style = 1;
    d.features = "tnum=1,liga=0";
    const vireolay::FontEntry e = create(d);
    ASSERT_EQ(client->font_requests.size(), 1u);
    const ScriptedClient::Request& r = client->font_requests[0];
    EXPECT_EQ(r.family, "Inter");
    EXPECT_EQ(r.size, 15.0f);
    EXPECT_EQ(r.weight, 700u);
    EXPECT_TRUE(r.italic);
    EXPECT_EQ(r.features, "tnum=1,liga=0");

    EXPECT_NE(e.font, 0u);
    EXPECT_TRUE(e.has_metrics);
    EXPECT_EQ(e.metrics.font_size, 15.0f);
    EXPECT_EQ(e.metrics.height, 14.0f);   // ascent + descent beats line height 12
    EXPECT_EQ(e.metrics.x_height, 5.0f);  // half the ascent when the client gives none
    EXPECT_EQ(e.metrics.ascent, 10.0f);
    EXPECT_EQ(e.metrics.descent, 4.0f);
    EXPECT_EQ(e.metrics.ch_width, 6.0f);
    EXPECT_EQ(e.metrics.sub_shift, 3.0f);
    EXPECT_EQ(e.metrics.super_shift, 5.0f);
    EXPECT_EQ(e.metrics.draw_spaces, 0);
}

TEST_F(FontsFixture, ClientLineHeightAndXHeightWinWhenLarger) {
    // Ascent 10 plus descent 4 gives 14, so the line height of 20 wins this time. The x-height of
    // 7 is used as given instead of falling back to half the ascent, which would be 5.
    client->metrics = {10, 4, 20, 7, 6, 9, 3};
    const vireolay::FontEntry e = create(described("Inter"));
    EXPECT_EQ(e.metrics.height, 20.0f);
    EXPECT_EQ(e.metrics.x_height, 7.0f);
}

TEST_F(FontsFixture, EqualSelectionSharesOneRemoteFont) {
    vireolay::FontDescription plain = described("Inter");
    vireolay::FontDescription underlined = plain;
    // Decoration and letter spacing are not part of the font key. They are stored per handle, so
    // both descriptions can use one client font and still draw differently.
    underlined.decoration_line = 1;
    underlined.letter_spacing = 2;
    underlined.decoration_color = vireolay::WebColor::rgba(255, 0, 0);
    const vireolay::FontEntry a = create(plain);
    const vireolay::FontEntry b = create(underlined);
    EXPECT_EQ(client->font_requests.size(), 1u);
    EXPECT_NE(a.font, b.font);
    EXPECT_EQ(a.metrics.draw_spaces, 0);
    EXPECT_EQ(b.metrics.draw_spaces, 1);

    auto state = container->fonts.borrow();
    const FontHandleEntry* ea = state->handle(a.font);
    const FontHandleEntry* eb = state->handle(b.font);
    ASSERT_TRUE(ea && eb);
    EXPECT_EQ(ea->font_key, eb->font_key);
    EXPECT_EQ(eb->client_font, 100u);
    EXPECT_EQ(eb->decoration_lines, 1u);
    EXPECT_EQ(eb->letter_spacing, 2.0f);
    EXPECT_EQ(eb->decoration_color.red, 255);
    // The count belongs to the shared record, so either handle can be released without taking the
    // font away from the other.
    EXPECT_EQ(state->record(ea->font_key)->live_handles, 2);
    EXPECT_EQ(state->handle(12345), nullptr);
}

TEST_F(FontsFixture, EachSelectionFieldMakesItsOwnFont) {
    const vireolay::FontDescription base = described("Inter");
    // Each change touches one key field. The family is compared verbatim, so a trailing space is
    // enough to make another font.
    std::vector<std::function<void(vireolay::FontDescription&)>> changes = {
        [](auto& d) { d.family = "Inter "; },   [](auto& d) { d.size = 16.5f; },
        [](auto& d) { d.weight = 500; },        [](auto& d) { d.style = 1; },
        [](auto& d) { d.features = "smcp=1"; },
    };
    create(base);
    for (const auto& change : changes) {
        vireolay::FontDescription d = base;
        change(d);
        create(d);
    }
    EXPECT_EQ(client->font_requests.size(), changes.size() + 1);
    // Only style 1 is italic.
    vireolay::FontDescription oblique = base;
    // Style 2 gives the same key as style 0, because the key stores just an italic flag. The
    // request count therefore stays at 6: the base and five changes.
    oblique.style = 2;
    create(oblique);
    EXPECT_FALSE(client->font_requests.back().italic);
    EXPECT_EQ(client->font_requests.size(), changes.size() + 1);
}

TEST(FontKeyOrder, FamilySizeWeightItalicFeatures) {
    struct Case {
        FontKey lower;
        FontKey higher;
    };
    const float nan = std::nanf("");
    // In the first four rows a field after the deciding one points the other way, so a comparison
    // in the wrong field order fails. The second row also catches comparing sizes as text, where
    // "10" would sort before "9".
    const Case cases[] = {
        {{"Ab", 20, 900, true, "z"}, {"Abc", 1, 100, false, ""}},  // a prefix comes first
        {{"B", 9, 900, true, ""}, {"B", 10, 100, false, ""}},      // then size, numerically
        {{"B", 10, 100, true, "z"}, {"B", 10, 200, false, ""}},
        {{"B", 10, 100, false, "z"}, {"B", 10, 100, true, ""}},
        {{"B", 10, 100, true, "a"}, {"B", 10, 100, true, "b"}},
        {{"B", 1e9f, 100, true, ""}, {"B", nan, 100, true, ""}},  // NaN after every size
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.lower < c.higher) << c.lower.family << " " << c.lower.size;
        EXPECT_FALSE(c.higher < c.lower) << c.lower.family << " " << c.lower.size;
    }
    // A plain float comparison makes NaN unequal to itself. The key must treat it as equal, or a
    // NaN size could not match its own key.
    EXPECT_EQ((FontKey{"B", nan, 1, false, ""}), (FontKey{"B", nan, 1, false, ""}));
    EXPECT_EQ((FontKey{"B", 0.0f, 1, false, ""}), (FontKey{"B", -0.0f, 1, false, ""}));
}

TEST_F(FontsFixture, FailedRequestsGiveHandleZeroAndAreAskedAgain) {
    struct Case {
        const char* name;
        std::function<void(Fonts&)> setup;
    };
    const Case cases[] = {
        {"client font id 0", [](Fonts& f) { f.client->answer_id = 0; }},
        {"no answer", [](Fonts& f) { f.client->silent = true; }},
        {"no channel", [](Fonts& f) { f.container->remote.reset(); }},
    };
    for (const Case& c : cases) {
        // A fresh fixture per case keeps one setup, such as the dropped channel, out of the next.
        // It is also separate from the test's own client used after the loop.
        Fonts f;
        c.setup(f);
        const vireolay::FontEntry a = f.create(described("Inter"));
        EXPECT_EQ(a.font, 0u) << c.name;
        EXPECT_EQ(a.metrics.height, 0.0f) << c.name;
        EXPECT_EQ(a.metrics.font_size, 0.0f) << c.name;
        // A failed entry reads 1 here even without decoration, unlike the 0 of a plain font that
        // was created.
        EXPECT_EQ(a.metrics.draw_spaces, 1) << c.name;
        EXPECT_EQ(f.container->live_font_handles(), 0u) << c.name;
        // Nothing is stored for a failure, which is what makes the next call ask the client again.
        EXPECT_TRUE(f.container->fonts.borrow()->index.empty()) << c.name;
    }
    // A client that answers 0 once is asked again on the next call.
    client->answer_id = 0;
    EXPECT_EQ(create(described("Inter")).font, 0u);
    client->answer_id.reset();
    EXPECT_NE(create(described("Inter")).font, 0u);
    EXPECT_EQ(client->font_requests.size(), 2u);
}

// Fills the cache with `count` fonts "f0".."f(count-1)", in that order of
// use; the handles of the fonts below `unused` are released again.
std::vector<uint64_t> fill(Fonts& f, int count, int unused) {
    std::vector<uint64_t> dropped;
    for (int i = 0; i < count; ++i) {
        // Distinct families make each call a miss, so with a fresh client font i gets client id
        // 100 + i.
        const uint64_t handle = f.create(described("f" + std::to_string(i))).font;
        if (i < unused) dropped.push_back(handle);
    }
    // Releasing after the loop keeps each font in use while the cache is being filled.
    f.container->release_font_handles(dropped);
    return dropped;
}

TEST_F(FontsFixture, MissOnAFullCacheReleasesTheOldestUnusedFonts) {
    // f0 to f199 end up unused and f200 to f255 stay in use.
    fill(*this, 256, 200);
    container->push_record(DisplayRecord{});
    {
        // The block ends the mutable borrow before create runs, since create has to empty this
        // same cache when it evicts.
        auto d = container->display.borrow_mut();
        d->replay_cache.emplace(7, ReplayEntry{});
    }
    client->font_requests.clear();
    create(described("new"));
    // 129 go (256 down to 127), oldest first; the new font makes 128.
    ASSERT_EQ(client->released.size(), 129u);
    for (uint32_t i = 0; i < 129; ++i) EXPECT_EQ(client->released[i], 100 + i);
    auto state = container->fonts.borrow();
    // 71 unused fonts survive (200 less 129), and with the 56 in use and the new one that makes
    // 128.
    EXPECT_EQ(state->index.size(), 128u);
    EXPECT_EQ(state->records.size(), 128u);
    EXPECT_EQ(state->index.count(FontKey{"f128", 16, 400, false, ""}), 0u);
    EXPECT_EQ(state->index.count(FontKey{"f129", 16, 400, false, ""}), 1u);
    EXPECT_TRUE(container->display.borrow()->replay_cache.empty());
    EXPECT_EQ(client->font_requests.size(), 1u);
}

TEST_F(FontsFixture, FontsInUseAreNeverReleased) {
    // With no unused font to drop, the cache grows past 256 instead of failing the request.
    fill(*this, 256, 0);
    create(described("new"));
    EXPECT_TRUE(client->released.empty());
    EXPECT_EQ(container->fonts.borrow()->index.size(), 257u);
}

TEST_F(FontsFixture, ReuseRenewsTheUseStamp) {
    fill(*this, 256, 256);
    // f0 is used again (and let go), so it is now the newest unused font.
    container->release_font_handles({create(described("f0")).font});
    create(described("new"));
    ASSERT_EQ(client->released.size(), 129u);
    // f0 has client id 100. Its second create was a cache hit that moved it to the end of the
    // order, so eviction starts with f1, id 101.
    EXPECT_EQ(client->released[0], 101u);
    EXPECT_EQ(container->fonts.borrow()->index.count(FontKey{"f0", 16, 400, false, ""}), 1u);
}

TEST_F(FontsFixture, ReleasedDocumentsKeepTheirFontsCached) {
    auto document = std::make_unique<vireolay::Document>();
    const vireolay::FontEntry a = create(described("Inter"));
    const vireolay::FontEntry b = create(described("Mono"));
    document->fonts["a"] = a;
    document->fonts["b"] = b;
    // A failed font sits in a document with handle 0, and releasing the document has to pass over
    // it.
    document->fonts["failed"] = vireolay::FontEntry{};
    EXPECT_EQ(container->live_font_handles(), 2u);

    // The document is taken by reference: its handles are released and the caller's pointer is
    // left null.
    container->release_document_fonts(document);
    EXPECT_EQ(document, nullptr);
    EXPECT_EQ(container->live_font_handles(), 0u);
    {
        auto state = container->fonts.borrow();
        EXPECT_EQ(state->handle(a.font), nullptr);
        EXPECT_EQ(state->records.size(), 2u);
        for (const auto& [key, record] : state->records) EXPECT_EQ(record.live_handles, 0);
    }
    EXPECT_TRUE(client->released.empty());

    const vireolay::FontEntry again = create(described("Inter"));
    EXPECT_GT(again.font, b.font);  // handles are never reused
    // Inter is served from the cache although its document is gone, so the count stays at the two
    // original requests.
    EXPECT_EQ(client->font_requests.size(), 2u);

    // Releasing a handle twice, or one never given, changes nothing.
    container->release_font_handles({a.font, 999});
    // The stale handle a.font once named the record that `again` now uses. If its second release
    // still counted, this would drop from 1 to 0 while the font is in use.
    EXPECT_EQ(container->fonts.borrow()
                  ->record(container->fonts.borrow()->handle(again.font)->font_key)
                  ->live_handles,
              1);

    // A null document is accepted and leaves the live handles alone.
    std::unique_ptr<vireolay::Document> none;
    container->release_document_fonts(none);
    EXPECT_EQ(container->live_font_handles(), 1u);
}

TEST_F(FontsFixture, DroppingTheContainerReleasesEveryCachedFont) {
    create(described("Inter"));
    create(described("Mono"));
    create(described("Inter"));
    // Three handles are live over two records. Destruction releases by record, so the shared Inter
    // font is reported once, even though its handles were never given back.
    container.reset();
    std::vector<uint32_t> released = client->released;
    // Sorted because the order of release at destruction is not part of what is checked.
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, (std::vector<uint32_t>{100, 101}));
}

}  // namespace
}  // namespace document
