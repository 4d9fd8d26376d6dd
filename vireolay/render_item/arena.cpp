/*
 * Implements the slot arena that holds render items, the box geometry derived from an item's
 * content box, and the test for reusing a cached layout. Vacating a slot bumps its generation and
 * lists it as free, and placing an item takes free slots before adding new ones. An id made before
 * the vacating therefore never matches the item that moves in next.
 */
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "vireolay/base/invariant.h"
#include "vireolay/render_item/render_item.h"

namespace vireolay {
namespace {

// The value counts even for auto and none, so two auto sizes with different values do not match.
bool same_size(const SizeValue& a, const SizeValue& b) {
    return a.kind == b.kind && std::fabs(a.value - b.value) < 1e-4f;
}

}  // namespace

bool layout_cache_matches(const LayoutCacheEntry& entry, const LayoutConstraints& c, uint8_t mode) {
    if (!entry.valid || entry.mode != mode) return false;
    const LayoutConstraints& e = entry.constraints;
    return same_size(e.width, c.width) && same_size(e.content_width, c.content_width) &&
           same_size(e.min_width, c.min_width) && same_size(e.max_width, c.max_width) &&
           same_size(e.height, c.height) && same_size(e.min_height, c.min_height) &&
           same_size(e.max_height, c.max_height) && e.depth == c.depth && e.flags == c.flags &&
           std::fabs(e.edge_base - c.edge_base) < 1e-4f;
}

// pos is the content-box origin, so the edges are subtracted outwards: pos.x 100 with padding 5,
// border 1 and margin 10 gives x 84.
Rect RenderItem::margin_box() const {
    return Rect{pos.x - padding.left - border.left - margin.left,
                pos.y - padding.top - border.top - margin.top, margin_box_width(),
                margin_box_height()};
}

Rect RenderItem::border_box() const {
    return Rect{pos.x - padding.left - border.left, pos.y - padding.top - border.top,
                size.width + padding.left + padding.right + border.left + border.right,
                size.height + padding.top + padding.bottom + border.top + border.bottom};
}

float RenderItem::margin_box_width() const {
    return margin.left + border.left + padding.left + size.width + padding.right + border.right +
           margin.right;
}

float RenderItem::margin_box_height() const {
    return margin.top + border.top + padding.top + size.height + padding.bottom + border.bottom +
           margin.bottom;
}

namespace render_arena {

// The item's own id must be live, since get stops on a stale one, but a stale link is an ordinary
// case and gives none.
std::optional<RenderItemId> parent(const RenderTree& tree, RenderItemId id) {
    const std::optional<RenderItemId>& link = get(tree, id).parent;
    if (!link || !is_live(tree, *link)) return std::nullopt;
    return link;
}

RenderItemId place(RenderTree& tree, RenderItem&& item) {
    if (!tree.free_slots.empty()) {
        const uint32_t index = tree.free_slots.back();
        tree.free_slots.pop_back();
        RenderSlot& slot = tree.slots[index];
        slot.item = std::move(item);
        slot.tag = 1;
        return RenderItemId{index, slot.generation};
    }
    // Indices are 32-bit, so the arena stops here before the cast below could lose bits.
    if (tree.slots.size() >= std::numeric_limits<uint32_t>::max())
        invariant_failed("render arena: slots exhausted");
    const auto index = static_cast<uint32_t>(tree.slots.size());
    RenderSlot& slot = tree.slots.emplace_back();
    slot.item = std::move(item);
    slot.tag = 1;
    return RenderItemId{index, 0};
}

// A reused slot still holds its old contents, so it goes through place to be overwritten with an
// empty item. A new slot is already default-built and needs only its tag.
RenderItemId place_default(RenderTree& tree) {
    if (!tree.free_slots.empty()) return place(tree, RenderItem{});
    if (tree.slots.size() >= std::numeric_limits<uint32_t>::max())
        invariant_failed("render arena: slots exhausted");
    const auto index = static_cast<uint32_t>(tree.slots.size());
    tree.slots.emplace_back().tag = 1;
    return RenderItemId{index, 0};
}

// Only the range is checked, so the caller must pass an occupied slot: an index listed twice would
// be handed to two items.
void vacate(RenderTree& tree, uint32_t index) {
    if (index >= tree.slots.size()) invariant_failed("render arena: slot index out of range");
    RenderSlot& slot = tree.slots[index];
    slot.tag = 0;
    ++slot.generation;
    tree.free_slots.push_back(index);
}

void retain(RenderTree& tree, RenderItemId id) {
    RenderItem& item = get(tree, id);
    // Without the check, one more reference at the largest count would wrap to 0.
    if (item.ref_count != std::numeric_limits<uint32_t>::max()) ++item.ref_count;
}

}  // namespace render_arena
}  // namespace vireolay
