#pragma once
// The questions the layer builder asks about a node before it gives it a
// layer: whether its animated properties can be played back by the client,
// whether its box may be drawn apart from its ancestors, which single clip
// applies to it, and whether anything painted after it covers an area (the
// overlap query over the page's recorded paint order).
//
// The laid-out document is reached through `LayoutView`; nothing here
// changes it.
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "widget/document/bit_set.h"
#include "widget/renderer/layers/layer_tree.h"

namespace layers {

// What the layer routines read of one element.
struct ElementFacts {
    uint8_t kind = 0;  // below 23 an element; 26 a white-space-only text node
    std::string tag;
    uint8_t display = 0;     // 0 none, 2 inline, 15 inline text
    uint8_t visibility = 0;  // 0 visible
    uint8_t position = 0;    // 3 fixed
    float opacity = 1;
    bool creates_effect_group = false;
    bool clips_overflow = false;  // overflow other than visible, or paint containment
    bool has_filter = false;
    bool has_backdrop_filter = false;
    float border_left = 0;
    float border_right = 0;
    float border_top = 0;
    float border_bottom = 0;
    std::array<float, 8> radii{};  // outer radii resolved against the border box
};

inline constexpr uint8_t kDisplayNone = 0;
inline constexpr uint8_t kDisplayInline = 2;
inline constexpr uint8_t kDisplayInlineText = 15;
inline constexpr uint8_t kPositionFixed = 3;
inline constexpr uint8_t kFirstNonElementKind = 23;
inline constexpr uint8_t kWhiteSpaceTextKind = 26;

class LayoutView {
  public:
    virtual ~LayoutView() = default;
    virtual bool has_document() const = 0;
    virtual uint32_t element_count() const = 0;
    virtual std::optional<uint32_t> element_of_node(int64_t node_id) const = 0;
    // The element's first render item, live or not.
    virtual std::optional<BoxRef> first_box(uint32_t element) const = 0;
    virtual bool box_live(BoxRef box) const = 0;
    // The parent link of a live box; none at the root.
    virtual std::optional<BoxRef> parent_link(BoxRef box) const = 0;
    virtual uint32_t box_element(BoxRef box) const = 0;
    virtual bool skip_paint(BoxRef box) const = 0;
    virtual ElementFacts facts(uint32_t element) const = 0;
    // The element's rectangle in widget coordinates.
    virtual Rect element_rect(uint32_t element) const = 0;
    virtual bool no_child_declares(uint32_t element) const = 0;
    virtual std::vector<uint32_t> child_elements(uint32_t element) const = 0;
    virtual int64_t nearest_node_id(uint32_t element) const = 0;
};

// True exactly for "scale", "rotate", "opacity", "translate", "transform".
bool is_compositable_property(std::string_view name);

bool is_marked(const document::BitSet& set, uint32_t index);
document::BitSet element_bits(const LayoutView& view, const std::vector<int64_t>& node_ids);

inline constexpr double kMaxEligibleArea = 2000000.0;
std::optional<Rect> eligible_rect(const LayoutView& view, int64_t node_id,
                                  const document::BitSet* marked);

struct ClipAnswer {
    Rect rect;
    std::array<float, 8> radii{};
    uint8_t tag = 0;  // 0 no clip, 1 clip, 2 failed
};
// False when no single rounded rectangle expresses the ancestors' clips.
bool element_clip(const LayoutView& view, uint32_t element, uint8_t& tag, Rect& rect,
                  std::array<float, 8>& radii);
ClipAnswer node_clip(const LayoutView& view, int64_t node_id);

bool accepts_colour_animation(const LayoutView& view, int64_t node_id);
// The properties a node's animations drive.
using AnimatedProperties = std::vector<std::string> (*)(const void* animations, int64_t node_id);
bool ancestor_blocks(const LayoutView& view, const void* animations,
                     AnimatedProperties animated_properties, const std::set<int64_t>& animating,
                     std::unordered_map<int64_t, uint8_t>& cache, int64_t node_id);

// --- the overlap query

// Without `out`: 1 when a box painted after the element's first box meets
// `rect` (or the question cannot be answered), else 0. With `out`: -1 when
// it cannot be answered, a meeting box has no node id or more than `limit`
// ids would be needed; else the ids are added and the answer is whether
// `out` holds any.
int32_t overlap_query(const LayoutView& view, const PageState& page, OverlapCache& cache,
                      std::optional<uint32_t> element, const Rect& rect,
                      const document::BitSet& excluded, std::vector<int64_t>* out, uint32_t limit);

}  // namespace layers
