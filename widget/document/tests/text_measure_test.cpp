/*
 * Checks how text is split into characters, measured through the width cache and broken into
 * lines. A scripted client answers the measurements with 3 px for 'W' and 'm' and 1 px for other
 * bytes, and its logs of single and batch requests show whether a width came from the cache.
 * Handles carry the spacing, while the widths sit in font records that several handles may share.
 * The tests drop their borrow of the font state before they call the container again.
 */
#include "widget/document/text_measure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vireolay/document/document.h"
#include "widget/document/drawing_container.h"
#include "widget/document/tests/scripted_client.h"

namespace document {
namespace {

// SetUp creates a default font without spacing, so its widths are the client's plain byte widths.
struct TextFixture : FontsFixture {
    uint64_t font = 0;
    void SetUp() override { font = create(described("Inter")).font; }
    // Same family and size as the default font, with the spacing added on top.
    uint64_t spaced(float letters, float words) {
        vireolay::FontDescription d = described("Inter");
        d.letter_spacing = letters;
        d.word_spacing = words;
        return create(d).font;
    }
    // Goes through the container's operation table, so the spacing and the cache both take part.
    float width(std::string_view text, uint64_t handle) {
        return container->handle().ops->text_width(container->handle().self, text, handle);
    }
};

TEST(SpacingCharacters, CountsCharactersNotCodePoints) {
    const struct {
        const char* name;
        std::string text;
        uint32_t characters;
        uint32_t spaces;
    } cases[] = {
        {"empty", "", 0, 0},
        {"ascii", "a b", 3, 1},
        {"combining acute", "e\xCC\x81", 1, 0},
        // man ZWJ woman ZWJ girl: one character.
        {"joined family",
         "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 1, 0},
        {"skin tone", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 1, 0},
        {"no-break space and tab",
         "a\xC2\xA0"
         "b\tc",
         5, 1},
        {"lone lead byte at the end", "ab\xE2", 3, 0},
    };
    // A no-break space counts as a word space, a tab does not, and a stray lead byte still counts
    // as one character. The literals are split where the next letter is a hex digit, which would
    // otherwise extend the escape.
    for (const auto& c : cases) {
        EXPECT_EQ(spacing_characters(c.text), c.characters) << c.name;
        EXPECT_EQ(word_spaces(c.text), c.spaces) << c.name;
    }
}

// Cuts are byte offsets and include both ends, so an empty text has the single cut 0. Regional
// indicators pair up from the left: three of 4 bytes each cut at 8 and 12. A joiner binds its
// neighbours: 1 + 3 + 1 bytes make the cut at 5.
TEST(CharacterBoundaries, KeepMarksJoinersAndFlagsTogether) {
    const struct {
        const char* name;
        std::string text;
        std::vector<uint32_t> cuts;
    } cases[] = {
        {"empty", "", {0}},
        {"ascii", "ab", {0, 1, 2}},
        {"tab is not printable", "a\tb", {0, 1, 2, 3}},
        {"flag", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", {0, 8}},
        {"three indicators", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xAB", {0, 8, 12}},
        {"combining acute", "e\xCC\x81x", {0, 3, 4}},
        {"zero-width joiner pair",
         "a\xE2\x80\x8D"
         "bc",
         {0, 5, 6}},
        {"variation selector", "\xE2\x9D\xA4\xEF\xB8\x8F!", {0, 6, 7}},
        {"invalid bytes are one each", "\xFF\xC3x\xC3\xA9", {0, 1, 2, 3, 5}},
        {"truncated sequence", "x\xE2\x82", {0, 1, 2, 3}},
    };
    for (const auto& c : cases) EXPECT_EQ(character_boundaries(c.text), c.cuts) << c.name;
}

TEST_F(TextFixture, WidthsAreCachedPerFont) {
    EXPECT_EQ(width("Wow", font), 5.0f);
    EXPECT_EQ(width("Wow", font), 5.0f);
    EXPECT_EQ(client->measured.size(), 1u);
    // Another handle of the same font shares the cache; another font does not.
    EXPECT_EQ(width("Wow", spaced(0, 0)), 5.0f);
    EXPECT_EQ(client->measured.size(), 1u);
    EXPECT_EQ(width("Wow", create(described("Mono")).font), 5.0f);
    EXPECT_EQ(client->measured.size(), 2u);

    // 256 bytes is the longest text the cache keeps; one byte more is measured on each call.
    const std::string longest(256, 'a');
    const std::string too_long(257, 'a');
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(width(longest, font), 256.0f);
        EXPECT_EQ(width(too_long, font), 257.0f);
    }
    // "Wow" once per font, the 256-byte text once and the longer one twice: 2 + 1 + 2.
    EXPECT_EQ(client->measured.size(), 5u);  // the 257-byte text both times
    auto state = container->fonts.borrow();
    // "Wow" is held in two font records, 3 bytes each; the 257-byte text adds nothing.
    EXPECT_EQ(state->cached_text_bytes, 3u + 3u + 256u);
}

TEST_F(TextFixture, AbsentHandlesMeasureNothing) {
    auto document = std::make_unique<vireolay::Document>();
    // Puts the handle into a document's font table, so that releasing the document's fonts retires
    // it.
    document->fonts["x"] = vireolay::FontEntry{font, {}, true};
    container->release_document_fonts(document);
    EXPECT_EQ(width("abc", 0), 0.0f);
    EXPECT_EQ(width("abc", font), 0.0f);
    // Both the zero handle and the retired one give 0 without a request, and a text run for such a
    // handle gets id 0.
    EXPECT_TRUE(client->measured.empty());
    EXPECT_EQ(container->create_text_run("abc", font), 0u);
}

TEST_F(TextFixture, FailedMeasurementsAreCachedAsZero) {
    client->silent = true;
    EXPECT_EQ(width("abc", font), 0.0f);
    // The client would answer again from here on, but the 0 from the failure is already cached. It
    // logs a request before it checks silent, so the single entry is the failed one.
    client->silent = false;
    EXPECT_EQ(width("abc", font), 0.0f);
    EXPECT_EQ(client->measured.size(), 1u);
}

TEST_F(TextFixture, SpacingIsAddedPerCharacterAndPerSpace) {
    const struct {
        const char* name;
        float letters;
        float words;
        std::string text;
        float expected;
    } cases[] = {
        {"letters", 2, 0, "e\xCC\x81", 3 + 2},  // base widths are one per byte
        {"words", 0, 5,
         "a b\xC2\xA0"
         "c\td",
         8 + 10},
        {"both", 1, 3, "a b", 3 + 3 + 3},
        {"negative", -0.5f, 0, "abcd", 4 - 2},
    };
    // Letter spacing follows each character, the last included: "abcd" at -0.5 gives 4 - 2. In the
    // words case the text has 8 bytes and two spaces, one of them no-break, so 8 + 2 * 5; the tab
    // adds nothing.
    for (const auto& c : cases) {
        EXPECT_EQ(width(c.text, spaced(c.letters, c.words)), c.expected) << c.name;
    }
}

TEST_F(TextFixture, CacheStaysWithinItsLimits) {
    // A full record starts over before the next insertion.
    for (uint32_t i = 0; i < kWidthsPerFont; ++i) width(std::to_string(i), font);
    // The pointer is used again after this borrow ends, so the test relies on the record staying
    // in place while its widths are cleared.
    const FontRecord* record = nullptr;
    {
        auto state = container->fonts.borrow();
        // A handle leads to its font key, and the key to the record with the widths.
        record = state->record(state->handle(font)->font_key);
        EXPECT_EQ(record->widths.size(), kWidthsPerFont);
    }
    width("one more", font);
    auto state = container->fonts.borrow();
    EXPECT_EQ(record->widths.size(), 1u);
    // Just "one more" is left, 8 bytes; the bytes of the cleared texts were taken off both the
    // record and the total.
    EXPECT_EQ(record->cached_text_bytes, 8u);
    EXPECT_EQ(state->cached_text_bytes, 8u);
}

TEST_F(TextFixture, TotalByteBoundClearsOnlyTheAskingRecord) {
    const uint64_t other = create(described("Mono")).font;
    uint64_t key = 0;
    {
        auto state = container->fonts.borrow_mut();
        key = state->handle(font)->font_key;
        const uint64_t other_key = state->handle(other)->font_key;
        // Texts of distinct 256-byte bodies: 4095 in one record nearly fill
        // the total.
        for (uint32_t i = 0; i < 4095; ++i) {
            std::string t(256, 'x');
            // The number always has four digits, from 1000 to 5094, so each text is distinct and
            // stays 256 bytes long.
            t.replace(0, 4, std::to_string(1000 + i));
            cache_width(*state, other_key, t, 1);
        }
        EXPECT_EQ(state->cached_text_bytes, 4095u * 256u);
        // The total has room for 4096 * 256 bytes, so 256 were left and 56 remain after this text.
        cache_width(*state, key, std::string(200, 'a'), 1);
        EXPECT_EQ(state->cached_text_bytes, 4095u * 256u + 200u);
        // 56 bytes are left: 100 more clear the asking record first, then fit.
        cache_width(*state, key, std::string(100, 'b'), 1);
        EXPECT_EQ(state->record(key)->widths.size(), 1u);
        // The larger record is untouched, even though clearing it would have freed far more.
        EXPECT_EQ(state->record(other_key)->widths.size(), 4095u);
        EXPECT_EQ(state->cached_text_bytes, 4095u * 256u + 100u);
    }
    // Eviction of a record gives its bytes back.
    container->release_all_fonts();
    EXPECT_EQ(container->fonts.borrow()->cached_text_bytes, 0u);

    // Another record holds the whole total: a text that does not fit after
    // clearing the asking record is not kept, and the other stays.
    FontState state;
    state.records[1].client_font = 1;
    state.records[2].client_font = 2;
    for (uint32_t i = 0; i < 4096; ++i) {
        std::string t(256, 'x');
        t.replace(0, 4, std::to_string(1000 + i));
        cache_width(state, 2, t, 1);
    }
    EXPECT_EQ(state.cached_text_bytes, kCachedTextBytes);
    // Record 1 is empty, so clearing it frees nothing and the text is dropped.
    cache_width(state, 1, "abc", 1);
    EXPECT_TRUE(state.records[1].widths.empty());
    EXPECT_EQ(state.records[2].widths.size(), 4096u);
    EXPECT_EQ(state.cached_text_bytes, kCachedTextBytes);
}

TEST_F(TextFixture, RunWidthIsTheWidestCharacter) {
    const uint64_t run = container->create_text_run("aWb", font);
    ASSERT_NE(run, 0u);
    // The characters measure 1, 3 and 1, so the result is 3 and not their sum of 5.
    EXPECT_EQ(container->text_run_width(run), 3.0f);
    EXPECT_EQ(container->text_run_width(run), 3.0f);
    EXPECT_EQ(container->text_run_width(container->create_text_run("", font)), 0.0f);
    // An unknown run has width 0, and below a second delete of the same run does nothing.
    EXPECT_EQ(container->text_run_width(999), 0.0f);
    container->delete_text_run(run);
    container->delete_text_run(run);
    EXPECT_EQ(container->text_run_width(run), 0.0f);
}

TEST_F(TextFixture, BreakFindsTheFurthestFittingBoundary) {
    // Widths: a=1, W=3. Prefixes of "aaWaaaWa": 1 2 5 6 7 8 11 12.
    const uint64_t run = container->create_text_run("aaWaaaWa", font);
    const struct {
        size_t start;
        float available;
        size_t expected;
    } cases[] = {
        {0, 0, 1},  // a line takes at least one character
        {0, -3, 1},   {0, 0.5f, 1},  {0, 4.9f, 2},
        {0, 5, 3},    {0, 10.9f, 6}, {0, 100, 8},  // more than the whole run: its length
        {2, 2.9f, 3},                              // the W alone does not fit but is taken
        {3, 4, 6},    {8, 10, 8},                  // at the end
        {20, 10, 20},                              // past the end
    };
    // Results are byte offsets from the start of the run, not lengths, and an exact fit counts as
    // fitting: 5 px from 0 takes "aaW". From 3 the prefixes measure 1, 2, 3 and 6, so 4 px ends at
    // 6.
    for (const auto& c : cases) {
        EXPECT_EQ(container->text_run_break(run, c.start, c.available), c.expected)
            << c.start << " " << c.available;
    }
    // An unknown run gives the start back unchanged.
    EXPECT_EQ(container->text_run_break(999, 4, 10), 4u);
}

TEST_F(TextFixture, BreakKeepsCharactersWhole) {
    const uint64_t run = container->create_text_run(
        "e\xCC\x81"
        "e\xCC\x81",
        font);
    // Each character has 3 bytes and so 3 px: 3.5 px holds one, 0 px still takes the first, and 6
    // px fits both exactly.
    EXPECT_EQ(container->text_run_break(run, 0, 3.5f), 3u);
    EXPECT_EQ(container->text_run_break(run, 0, 0), 3u);
    EXPECT_EQ(container->text_run_break(run, 0, 6), 6u);
}

TEST_F(TextFixture, FirstRunMissMeasuresThePendingTextsInOneBatch) {
    const uint64_t gone = create(described("Gone")).font;
    // Retired before the batch is built, so the pending "zz" of this font must be skipped.
    container->release_font_handles({gone});
    *container->pending_texts.borrow_mut() = {
        {font, "ab"}, {font, "ba"}, {font, "   "}, {gone, "zz"}, {font, "aWa"},
    };
    const uint64_t run = container->create_text_run("aW", font);
    EXPECT_EQ(container->text_run_width(run), 3.0f);
    ASSERT_EQ(client->batches.size(), 1u);
    std::vector<std::string> batch = client->batches[0];
    // Sorted because the order within the batch is not part of the check. What counts is that the
    // characters of the pending texts and of the run are each asked for once.
    std::sort(batch.begin(), batch.end());
    EXPECT_EQ(batch, (std::vector<std::string>{" ", "W", "a", "b"}));
    EXPECT_TRUE(client->measured.empty());
    // The queue is used up by the first miss, which is why the next run falls back to a single
    // request.
    EXPECT_TRUE(container->pending_texts.borrow()->empty());

    // Later misses measure one by one.
    EXPECT_EQ(container->text_run_width(container->create_text_run("m", font)), 3.0f);
    EXPECT_EQ(client->batches.size(), 1u);
    EXPECT_EQ(client->measured, (std::vector<std::string>{"m"}));
}

TEST(WidthBatchTest, QueuesEachTextOnceWithinTheRoomOfItsFont) {
    FontState state;
    state.records[1].client_font = 50;
    // Fills the record up to two places short of its limit, so x and y take the last room and z
    // finds none.
    for (uint32_t i = 0; i < kWidthsPerFont - 2; ++i)
        state.records[1].widths.emplace(std::to_string(i), 1.0f);
    WidthBatch batch;
    batch.queue_width(state, 1, "0");  // already cached
    batch.queue_width(state, 1, "x");
    batch.queue_width(state, 1, "x");  // already queued
    batch.queue_width(state, 1, "y");
    batch.queue_width(state, 1, "z");  // no room left for this font
    batch.queue_width(state, 2, "x");  // no record: room 4096, client font 0
    batch.queue_width(state, 2, "w", false);
    batch.queue_width(state, 2, std::string(257, 'a'));
    // x and y for the first font and x for the second. The entry passed with false and the
    // 257-byte text are left out.
    EXPECT_EQ(batch.size(), 3u);
}

}  // namespace
}  // namespace document
