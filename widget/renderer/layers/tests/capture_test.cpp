/*
 * Checks how a drawing container is made ready for a capture: recordings are dropped, filter
 * colours are gathered anew from the document, and the group cache is emptied. All of this works
 * on state behind borrow() and borrow_mut(), so a test fills it, calls one function and looks
 * again.
 */
#include "widget/renderer/layers/capture.h"

#include <gtest/gtest.h>

namespace layers {
namespace {

TEST(CapturePreparation, ResetDropsEveryRecording) {
    document::DrawingContainer container;
    {
        // The inner block ends the mutable borrow before reset_recording() needs the same state.
        auto state = container.display.borrow_mut();
        state->list.resize(3);
        state->clip_stack.resize(2);
        state->kept_clip_stacks.resize(2, std::vector<document::DisplayRecord>(1));
        state->replay_cache[7] = {};
    }
    reset_recording(container);
    auto state = container.display.borrow();
    EXPECT_TRUE(state->list.empty());
    EXPECT_TRUE(state->clip_stack.empty());
    EXPECT_TRUE(state->kept_clip_stacks.empty());
    EXPECT_EQ(state->replay_cache.size(), 1u);  // the group cache is not a recording
}

TEST(CapturePreparation, FilterColoursComeFromElementsWithFilters) {
    document::DrawingContainer container;
    // A leftover entry for an element the document lacks; it must be gone afterwards.
    container.element_colors.borrow_mut()->emplace(9, document::ElementColor{});
    vireolay::Document doc;
    doc.elements.resize(4);
    doc.elements[1].style.edit().filters.resize(1);
    doc.elements[1].style.edit().color = vireolay::WebColor::rgba(200, 100, 50, 128);
    doc.elements[3].style.edit().backdrop_filters.resize(1);
    doc.elements[2].style.edit().color = vireolay::WebColor::rgba(1, 2, 3);  // no filter: not taken
    prepare_paint(container, doc);
    auto colours = container.element_colors.borrow();
    // Colours are keyed by element index: 1 has a filter and 3 a backdrop filter, while 2 and the
    // old 9 are missing.
    ASSERT_EQ(colours->size(), 2u);
    const document::ElementColor& c = colours->at(1);
    EXPECT_EQ(c.tag, 0);
    EXPECT_EQ(c.r, 200);
    EXPECT_EQ(c.a, 128);
    EXPECT_TRUE(colours->contains(3));
}

TEST(CapturePreparation, DocumentWithoutFiltersLeavesNoColours) {
    document::DrawingContainer container;
    container.element_colors.borrow_mut()->emplace(9, document::ElementColor{});
    vireolay::Document plain;
    plain.elements.resize(2);
    prepare_paint(container, plain);
    EXPECT_TRUE(container.element_colors.borrow()->empty());
}

TEST(CapturePreparation, GroupCacheIsEmptiedWithItsCounter) {
    document::DrawingContainer container;
    {
        auto state = container.display.borrow_mut();
        state->replay_cache[7] = {};
        state->cached_record_total = 12;
        state->list.resize(1);
    }
    clear_group_cache(container);
    auto state = container.display.borrow();
    EXPECT_TRUE(state->replay_cache.empty());
    // The counter describes the cache, so both go to zero together; the recorded list is left
    // alone.
    EXPECT_EQ(state->cached_record_total, 0u);
    EXPECT_EQ(state->list.size(), 1u);
}

}  // namespace
}  // namespace layers
