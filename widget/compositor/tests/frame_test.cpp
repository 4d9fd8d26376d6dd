/*
 * Covers three steps on a frame's display list: dropping clips that cut nothing off, turning
 * records into hashed items with device rectangles, and comparing those items with the previous
 * frame's to find damage. The helpers build small records and items whose coordinates are whole
 * numbers, so expected rectangles can be worked out by hand. The damage tests share a fixture that
 * holds the state carried from one frame to the next.
 */
#include "widget/compositor/frame.h"

#include <gtest/gtest.h>

#include <cmath>

namespace compositor {
namespace {

// Exact float comparison works here because the expected coordinates are small whole numbers,
// which a float holds exactly.
bool same(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

using Kind = document::DisplayRecordKind;

DisplayRecord fill(float x, float y, float w, float h, uint64_t tag = 0) {
    DisplayRecord r(Kind::FillRect);
    r.rect = {x, y, w, h};
    r.tag = tag;
    return r;
}
// A radius sets just the top left corner's x value, which is enough to make the clip count as
// rounded.
DisplayRecord clip(float x, float y, float w, float h, float radius = 0) {
    DisplayRecord r(Kind::PushClip);
    r.rect = {x, y, w, h};
    r.radii.top_left_x = radius;
    return r;
}
DisplayRecord group(document::Matrix m, float opacity = 1, uint8_t hidden = 0) {
    DisplayRecord r(Kind::PushTransform);
    r.transform = m;
    r.opacity = opacity;
    r.hidden = hidden;
    return r;
}
DisplayRecord end(Kind kind) {
    return DisplayRecord(kind);
}

std::vector<Kind> kinds(const std::vector<DisplayRecord>& list) {
    std::vector<Kind> out;
    for (const auto& r : list) out.push_back(r.kind);
    return out;
}

TEST(RedundantClips, ClipThatClipsNothingIsDropped) {
    // The fill's drawing area is its rectangle widened by 1 on each side.
    std::vector<DisplayRecord> list{clip(0, 0, 100, 100, 10), fill(20, 20, 50, 50),
                                    end(Kind::PopClip)};
    drop_redundant_clips(list);
    EXPECT_EQ(kinds(list), (std::vector<Kind>{Kind::FillRect}));

    // This fill ends at y = 90, or 91 once widened. That is still inside the clip's height of 100
    // but within the last 10 that the corner radius takes up, so all three records stay. The fill
    // above ended at 71 and lost its clip.
    std::vector<DisplayRecord> sticking{clip(0, 0, 100, 100, 10), fill(20, 20, 50, 70),
                                        end(Kind::PopClip)};
    drop_redundant_clips(sticking);
    EXPECT_EQ(sticking.size(), 3u);
}

TEST(RedundantClips, RotatedMirroredOrPathClipsStay) {
    // The first matrix sends (x, y) to (-y, x), the second sends x to 200 - x. The fill lies far
    // inside the clip in both cases, so the transform alone is the reason to keep it.
    const document::Matrix rotated{0, 1, -1, 0, 0, 0};
    const document::Matrix mirrored{-1, 0, 0, 1, 200, 0};
    for (const auto& m : {rotated, mirrored}) {
        std::vector<DisplayRecord> list{group(m), clip(0, 0, 100, 100), fill(40, 40, 5, 5),
                                        end(Kind::PopClip), end(Kind::PopTransform)};
        drop_redundant_clips(list);
        EXPECT_EQ(list.size(), 5u);
    }
    std::vector<DisplayRecord> path{clip(0, 0, 100, 100), fill(40, 40, 5, 5), end(Kind::PopClip)};
    // The same clip and fill without a shape would be a plain rectangle around its content.
    // Setting the shape pointer, even to a default path, must keep the clip.
    path[0].shape = std::make_shared<const document::PathShape>();
    drop_redundant_clips(path);
    EXPECT_EQ(path.size(), 3u);
}

TEST(RedundantClips, TranslatedGroupMovesTheClipAndUnmatchedEndsAreHarmless) {
    // The two leading ends have no opening record. They must be passed through without upsetting
    // the nesting of what follows. The clip then covers 50 to 150 and the fill starts at 60, so
    // the clip and its end go while the group's pair stays.
    std::vector<DisplayRecord> list{end(Kind::PopClip),         end(Kind::PopTransform),
                                    group({1, 0, 0, 1, 50, 0}), clip(0, 0, 100, 100),
                                    fill(10, 10, 10, 10),       end(Kind::PopClip),
                                    end(Kind::PopTransform)};
    drop_redundant_clips(list);
    EXPECT_EQ(kinds(list),
              (std::vector<Kind>{Kind::PopClip, Kind::PopTransform, Kind::PushTransform,
                                 Kind::FillRect, Kind::PopTransform}));
}

TEST(FrameItems, ScopesAndGroupsShapeItemRectsAndHashes) {
    DisplayRecord scope(Kind::PushFilter);
    scope.rect = {10, 10, 30, 30};
    // Thirteen records give five items. The filter scope is one item and swallows the fill inside
    // it, and each of the other four fills is an item of its own. A group with opacity 0 or the
    // hidden flag still yields an item, but with an empty rectangle, so the indexes below stay in
    // step.
    const std::vector<DisplayRecord> list{fill(0, 0, 10, 10),
                                          scope,
                                          fill(12, 12, 2, 2),
                                          end(Kind::PopFilter),
                                          group({1, 0, 0, 1, 100, 0}),
                                          fill(0, 0, 10, 10),
                                          end(Kind::PopTransform),
                                          group(document::kIdentity, 0),
                                          fill(0, 0, 10, 10),
                                          end(Kind::PopTransform),
                                          group(document::kIdentity, 1, 1),
                                          fill(0, 0, 10, 10),
                                          end(Kind::PopTransform)};
    const auto items = collect_frame_items(list);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_TRUE(same(items[0].rect, Rect{-1, -1, 12, 12}));
    EXPECT_TRUE(same(items[1].rect, Rect{9, 9, 32, 32}));  // the scope's area
    EXPECT_TRUE(same(items[2].rect, Rect{99, -1, 12, 12}));
    EXPECT_TRUE(same(items[3].rect, Rect{}));
    EXPECT_TRUE(same(items[4].rect, Rect{}));
    // The same record under another group hashes differently.
    EXPECT_NE(items[0].hash, items[2].hash);
    auto moved = list;
    // Element 4 of the matrix is the x offset. Moving the group by 1 must change the hash of the
    // fill inside it and leave the item before the group alone.
    moved[4].transform[4] = 101;
    EXPECT_NE(collect_frame_items(moved)[2].hash, items[2].hash);
    EXPECT_EQ(collect_frame_items(moved)[0].hash, items[0].hash);
}

// Items are 10 by 10 at y = 0, so x tells them apart and the hash stands for their content.
FrameItem item(uint64_t hash, float x, int32_t canvas = 0, uint8_t image = 0) {
    return FrameItem{hash, Rect{x, 0, 10, 10}, canvas, image};
}

// previous() fakes a finished frame of 100 by 50. damaged_x() reduces the damage to left edges in
// list order, so the tests that use it also fix the order of the rectangles.
struct DamageTest : ::testing::Test {
    DamageState state;
    void previous(std::vector<FrameItem> items) {
        state.previous_items = std::move(items);
        state.previous_items_valid = true;
        state.device_width = 100;
        state.device_height = 50;
    }
    std::vector<float> damaged_x() const {
        std::vector<float> out;
        for (const Rect& r : state.damage) out.push_back(r.x);
        return out;
    }
};

TEST_F(DamageTest, FirstFrameOrNewDeviceSizeRepaintsWhole) {
    state.damage = {Rect{1, 1, 1, 1}};
    compute_damage(state, {item(1, 0)}, 100, 50);
    EXPECT_FALSE(state.damage_valid);
    previous({item(1, 0)});
    // Width and height each change alone, by a single pixel. The flag is set to true before the
    // call, so the call itself has to clear it.
    for (const auto& [w, h] : {std::pair<uint32_t, uint32_t>{101, 50}, {100, 51}}) {
        state.damage_valid = true;
        compute_damage(state, {item(1, 0)}, w, h);
        EXPECT_FALSE(state.damage_valid);
        EXPECT_EQ(state.damage.size(), 1u);
    }
    // 375 * 2.5 is 937.5 and rounds up to 938. NaN gives 0, and a product too big for 32 bits
    // gives the largest value instead of an undefined conversion.
    EXPECT_EQ(device_size(375, 2.5), 938u);
    EXPECT_EQ(device_size(std::nan(""), 1), 0u);
    EXPECT_EQ(device_size(1e300, 1), 0xFFFFFFFFu);
}

TEST_F(DamageTest, UnchangedFrameHasNoDamage) {
    previous({item(1, 0), item(2, 20), item(3, 40)});
    compute_damage(state, {item(1, 0), item(2, 20), item(3, 40)}, 100, 50);
    // A valid but empty list means nothing needs painting, unlike an invalid one, which means the
    // whole frame does.
    EXPECT_TRUE(state.damage_valid);
    EXPECT_TRUE(state.damage.empty());
}

TEST_F(DamageTest, MovedItemDamagesOldAndNewRects) {
    previous({item(1, 0), item(2, 20), item(3, 40)});
    compute_damage(state, {item(1, 0), item(9, 25), item(3, 40)}, 100, 50);
    // Hash 9 has no match in the old frame and hash 2 none in the new one. The new rectangle comes
    // first, then the old.
    EXPECT_EQ(damaged_x(), (std::vector<float>{25, 20}));
}

TEST_F(DamageTest, SwappedItemsDamageOnlyTheOneOffTheRun) {
    previous({item(1, 0), item(2, 20), item(3, 40), item(4, 60)});
    compute_damage(state, {item(1, 0), item(3, 40), item(2, 20), item(4, 60)}, 100, 50);
    // The longest run in common order is 1, 2, 4 or 1, 3, 4. Either 2 or 3 may be the one left
    // out, so the test checks the count and not the place.
    ASSERT_EQ(state.damage.size(), 1u);
}

TEST_F(DamageTest, DirtyCanvasesAndImagesOverDamage) {
    // Hashes and places are the same in both frames, so damage can come from the dirty set {7}
    // alone.
    previous({item(1, 0, 7), item(2, 5, 0, 1), item(3, 50, 0, 1)});
    compute_damage(state, {item(1, 0, 7), item(2, 5, 0, 1), item(3, 50, 0, 1)}, 100, 50, {7});
    // The canvas at 0, then the image at 5 that overlaps it; not the one at 50.
    EXPECT_EQ(damaged_x(), (std::vector<float>{0, 5}));
}

TEST_F(DamageTest, MoreThan32RectsBecomeTheirUnion) {
    std::vector<FrameItem> old;
    std::vector<FrameItem> now;
    // Old hashes run from 1000 to 1015 and new ones from 1 to 16, so no item matches: 16 + 16
    // makes exactly 32 rectangles, the most that stay separate.
    for (size_t i = 0; i < 16; ++i) {
        old.push_back(item(1000 + i, static_cast<float>(i)));
        now.push_back(item(i + 1, static_cast<float>(i)));
    }
    previous(old);
    compute_damage(state, now, 100, 50);
    // Each new item and each old one damages its own rect.
    EXPECT_EQ(state.damage.size(), 32u);
    // One more new item makes 33. The union runs from x = 0 to 210, past the device width of 100,
    // so it is not cut to the device.
    now.push_back(item(99, 200));
    previous(old);
    compute_damage(state, now, 100, 50);
    ASSERT_EQ(state.damage.size(), 1u);
    EXPECT_TRUE(same(state.damage[0], Rect{0, 0, 210, 10}));
}

}  // namespace
}  // namespace compositor
