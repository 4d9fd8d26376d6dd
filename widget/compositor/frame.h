#pragma once
// Frame composition's passes over a frame's display list: clips that clip
// nothing are dropped, one item per drawing record is derived with a hash
// over the record and every scope around it, and the items are compared
// with the previous frame's to find the damaged rectangles.
#include <cstdint>
#include <set>
#include <vector>

#include "widget/document/display_list.h"

namespace compositor {

using document::DisplayRecord;
using Rect = document::Rect;

inline constexpr uint64_t kRootScopeHash = 0x14650FB0739D0383ull;
inline constexpr size_t kMaxDamageRects = 32;

struct FrameItem {
    uint64_t hash = 0;
    Rect rect;  // the area the record can touch, in widget coordinates
    int32_t canvas = 0;
    uint8_t is_image = 0;  // a record that reads what lies under it
};

// Removes each clip start and its end when nothing drawn between them
// reaches outside the clip's rectangle inset by its largest radius.
void drop_redundant_clips(std::vector<DisplayRecord>& list);

std::vector<FrameItem> collect_frame_items(const std::vector<DisplayRecord>& list);

// What damage finding keeps from one frame to the next.
struct DamageState {
    std::vector<FrameItem> previous_items;
    bool previous_items_valid = false;
    uint32_t device_width = 0;  // of the last full composition
    uint32_t device_height = 0;
    std::vector<Rect> damage;
    bool damage_valid = false;
};

// ceil(a x b) as a 64-bit integer with saturation (NaN gives 0), low 32 bits.
uint32_t device_size(double a, double b);

// `dirty_canvases`: the canvases drawn to since the last composition; their
// items are damaged.
void compute_damage(DamageState& state, const std::vector<FrameItem>& items, uint32_t device_width,
                    uint32_t device_height, const std::set<int32_t>& dirty_canvases = {});

}  // namespace compositor
