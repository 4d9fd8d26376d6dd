/*
 * Checks how display records are copied, how the container's replay cache records and replays a
 * run of drawing, and how BorrowCell stops conflicting borrows. The cache tests share one fixture:
 * draw_cached runs a callback that pushes records into the same container, take_list hands over
 * what was appended, and the display state then shows which entries and totals the cache holds.
 * The callback counts its runs, which is how a replay is told from a fresh drawing.
 */
#include "widget/document/display_list.h"

#include <gtest/gtest.h>

#include "widget/document/drawing_container.h"

namespace {

using document::DisplayRecord;
using document::DisplayRecordKind;
using document::DrawingContainer;
using vireolay::DrawCallback;
using vireolay::Rect;

TEST(DisplayRecord, CopiesShareThePayloadsAndOwnTheRest) {
    DisplayRecord a(DisplayRecordKind::Shape);
    a.shape = std::make_shared<const document::PathShape>();
    a.text = "abc";
    a.stops.push_back({0.5f, 1, 2, 3, 4});
    DisplayRecord b = document::clone_record(a);
    EXPECT_EQ(a.shape.get(), b.shape.get());
    b.text += "d";
    b.stops.clear();
    EXPECT_EQ(a.text, "abc");
    EXPECT_EQ(a.stops.size(), 1u);
    const document::PathShape* payload = a.shape.get();
    a = DisplayRecord();
    EXPECT_EQ(b.shape.get(), payload);
    // Resetting a drops its reference and leaves b as the one owner. A count of 1 also shows that
    // cloning left no extra reference behind.
    EXPECT_EQ(b.shape.use_count(), 1);
}

TEST(DisplayRecord, StartsFromTheDefaults) {
    const DisplayRecord r;
    EXPECT_EQ(r.transform, document::kIdentity);
    EXPECT_EQ(r.color, (document::Rgba{0, 0, 0, 255}));
    EXPECT_EQ(r.opacity, 1);
    EXPECT_EQ(r.clipped, 0);
    EXPECT_EQ(r.shape, nullptr);
}

// Draws `count` fill records through the container when run.
struct Content {
    DrawingContainer* container = nullptr;
    size_t count = 0;
    float x = 0;
    int runs = 0;

    // The callback carries a raw pointer to this object, so the Content must outlive every call
    // made through it.
    DrawCallback callback() {
        return DrawCallback{[](void* self, void*) {
                                auto& c = *static_cast<Content*>(self);
                                ++c.runs;
                                for (size_t i = 0; i < c.count; ++i) {
                                    DisplayRecord r;
                                    r.rect = {c.x, 0, 1, 1};
                                    c.container->push_record(std::move(r));
                                }
                            },
                            this, nullptr};
    }
};

class ReplayCache : public ::testing::Test {
  protected:
    DrawingContainer container;
    // Three records per run by default, so a cached call that succeeds leaves five: the three plus
    // the transform pair around them.
    Content content{&container, 3};

    // Taking the list also empties it, so each check sees the output of the operations since the
    // last call.
    std::vector<DisplayRecord> list() { return container.take_list(); }
    const document::DisplayState& state() {
        // The test reads the state between operations only.
        return *container.display.borrow();
    }
};

TEST_F(ReplayCache, AMissRecordsAndAHitReplaysAtTheNewPlace) {
    EXPECT_TRUE(container.draw_cached(7, Rect{10, 20, 30, 40}, content.callback()));
    auto first = list();
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(first[0].kind, DisplayRecordKind::PushTransform);
    EXPECT_EQ(first[0].transform, document::kIdentity);
    EXPECT_EQ(first[4].kind, DisplayRecordKind::PopTransform);

    content.x = 99;  // a replay must not draw again
    EXPECT_TRUE(container.draw_cached(7, Rect{15, 10, 30, 40}, content.callback()));
    EXPECT_EQ(content.runs, 1);
    auto second = list();
    ASSERT_EQ(second.size(), 5u);
    EXPECT_EQ(second[0].rect.x, 10);
    EXPECT_EQ(second[0].rect.y, 20);
    // The box moved from (10, 20) to (15, 10), so the offset is 15 - 10 = 5 across and 10 - 20 =
    // -10 down. The transform alone carries the move.
    EXPECT_EQ(second[0].transform[4], 5);
    EXPECT_EQ(second[0].transform[5], -10);
    EXPECT_EQ(second[1].rect.x, 0);  // recorded coordinates, unchanged
    EXPECT_EQ(second[4].kind, DisplayRecordKind::PopTransform);
}

TEST_F(ReplayCache, AnEmptyBoxOrSuppressedDrawingDeclines) {
    EXPECT_FALSE(container.draw_cached(1, Rect{0, 0, 0, 10}, content.callback()));
    EXPECT_FALSE(container.draw_cached(1, Rect{0, 0, 10, -1}, content.callback()));
    container.drawing_suppressed = 1;
    EXPECT_FALSE(container.draw_cached(1, Rect{0, 0, 10, 10}, content.callback()));
    EXPECT_EQ(content.runs, 0);
    EXPECT_TRUE(list().empty());
}

TEST_F(ReplayCache, ARunPastTheLimitIsDrawnButNotKept) {
    // The limit counts content records without the transform pair. One record too many gives a
    // list of kReplayMaxRun + 1 + 2 and no entry, while a run of exactly kReplayMaxRun is kept and
    // counted in full.
    content.count = document::kReplayMaxRun + 1;
    EXPECT_TRUE(container.draw_cached(1, Rect{0, 0, 5, 5}, content.callback()));
    EXPECT_EQ(list().size(), document::kReplayMaxRun + 3);
    EXPECT_TRUE(state().replay_cache.empty());

    content.count = document::kReplayMaxRun;
    EXPECT_TRUE(container.draw_cached(2, Rect{0, 0, 5, 5}, content.callback()));
    EXPECT_EQ(state().replay_cache.size(), 1u);
    EXPECT_EQ(state().cached_record_total, document::kReplayMaxRun);
}

TEST_F(ReplayCache, TheLeastRecentlyUsedEntryMakesRoom) {
    content.count = 1;
    for (uint64_t key = 0; key < document::kReplayMaxEntries; ++key) {
        container.draw_cached(key, Rect{0, 0, 5, 5}, content.callback());
    }
    container.draw_cached(0, Rect{0, 0, 5, 5}, content.callback());  // 0 is used again
    // The loop drew once for each of its keys; the repeated key 0 was a hit and added no run.
    EXPECT_EQ(content.runs, 128);
    // A new key in a full cache costs one entry. The hit on key 0 renewed it, so key 1 is now the
    // one used longest ago.
    container.draw_cached(1000, Rect{0, 0, 5, 5}, content.callback());
    EXPECT_EQ(state().replay_cache.size(), document::kReplayMaxEntries);
    EXPECT_TRUE(state().replay_cache.contains(0));
    EXPECT_FALSE(state().replay_cache.contains(1));
    EXPECT_TRUE(state().replay_cache.contains(1000));
}

TEST_F(ReplayCache, TheRecordTotalStaysWithinItsBound) {
    // Five runs total 50000 records. A sixth would make 60000, so the bound on the total, not the
    // one on entries, evicts key 0.
    content.count = 10000;
    for (uint64_t key = 0; key < 6; ++key)
        container.draw_cached(key, Rect{0, 0, 5, 5}, content.callback());
    EXPECT_EQ(state().replay_cache.size(), 5u);
    EXPECT_EQ(state().cached_record_total, 50000u);
    EXPECT_FALSE(state().replay_cache.contains(0));
}

TEST_F(ReplayCache, ReducingPaintEmptiesTheCache) {
    container.draw_cached(3, Rect{0, 0, 5, 5}, content.callback());
    container.reduce_paint();
    EXPECT_EQ(container.paint_reduced, 1);
    EXPECT_TRUE(state().replay_cache.empty());
    // The total has to fall with the entries, or later runs would be measured against records no
    // longer held.
    EXPECT_EQ(state().cached_record_total, 0u);
}

TEST(BorrowCell, AConflictingBorrowStops) {
    // push_record borrows the display state itself, so it must not be called while a mutable
    // borrow is held. EXPECT_DEATH runs the block in a child process and matches the message
    // against its error output.
    EXPECT_DEATH(
        {
            DrawingContainer c;
            auto held = c.display.borrow_mut();
            c.push_record(DisplayRecord());
        },
        "display state");
    EXPECT_DEATH(
        {
            document::BorrowCell<int> cell;
            auto shared = cell.borrow();
            auto exclusive = cell.borrow_mut();
        },
        "conflicting borrow");
}

TEST(BorrowCell, SharedBorrowsNest) {
    document::BorrowCell<int> cell(4);
    auto a = cell.borrow();
    auto b = cell.borrow();
    EXPECT_EQ(*a + *b, 8);
}

}  // namespace
